# The build's own asset output: files the game reads as assets that come from Debian packages
# and so are made here, never kept in the tree. The game reads them after the assets folder
# (AssetFolder::ForGame); the browser packs them into /assets beside it.
set(CROWDFORGE_BUILD_ASSETS_DIR "${CMAKE_BINARY_DIR}/assets")

# The HUD's labels: DejaVu Sans Bold, cut to the characters drawn (scripts/make-font).
set(CROWDFORGE_FONT_SOURCE "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" CACHE FILEPATH
    "The font the HUD's labels are cut from")
set(CF_HUD_FONT "${CROWDFORGE_BUILD_ASSETS_DIR}/fonts/hud.ttf")
find_program(CF_PYFTSUBSET pyftsubset)
if(EXISTS "${CROWDFORGE_FONT_SOURCE}" AND CF_PYFTSUBSET)
  add_custom_command(OUTPUT "${CF_HUD_FONT}"
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/make-font" "${CROWDFORGE_FONT_SOURCE}" "${CF_HUD_FONT}"
    DEPENDS "${CMAKE_SOURCE_DIR}/scripts/make-font" "${CROWDFORGE_FONT_SOURCE}"
    COMMENT "Cutting the HUD font into ${CF_HUD_FONT}")
  add_custom_target(crowdforge_assets ALL DEPENDS "${CF_HUD_FONT}")
  set(CF_HAS_HUD_FONT ON)
else()
  message(WARNING "No ${CROWDFORGE_FONT_SOURCE} or no pyftsubset (scripts/setup-deps installs "
                  "fonts-dejavu-core and fonttools): the HUD will draw no labels")
  add_custom_target(crowdforge_assets)
  set(CF_HAS_HUD_FONT OFF)
endif()
