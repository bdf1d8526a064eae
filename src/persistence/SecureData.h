#pragma once

namespace cf {

// Base record of stored data.
class SecureData {
  public:
    int dataVersion = 0;

    template <class V>
    void Fields(V& v) {
        v("dataVersion", dataVersion);
    }
};

}  // namespace cf
