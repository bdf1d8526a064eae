/*
 * Builds the replayable text of a session: a head with the seed, asset digest and data files, then
 * a body of input lines, screen sizes, runs of frames and state checks. Begin resets the recording
 * and hooks the input journal; BeforeFrame counts frames and AfterFrame adds checks. Equal frames
 * are held as an open run, which Line closes before it writes, so the body keeps the order of
 * events. Text and Save leave the recording unchanged.
 */
#include "platform/SessionRecorder.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/StateDigest.h"

namespace cf {

namespace {
constexpr double kStandardFrame = 1.0 / 60.0;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::string SessionRecorder::EncodeBase64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // n bytes fill n + 1 letters and padding takes the rest: the single byte "M" gives v =
        // 0x4D0000, letters 19 and 16, so "TQ==".
        for (size_t k = 0; k < 4; ++k)
            out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

bool SessionRecorder::DecodeBase64(const std::string& text, std::string& bytes) {
    bytes.clear();
    // Whole groups of four, padding only to end the last, and no stray bits under it: the one
    // spelling EncodeBase64 gives, so a cut or altered line is not read as other bytes.
    if (text.size() % 4 != 0)
        return false;
    const size_t pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2
                       : !text.empty() && text.back() == '='            ? 1
                                                                        : 0;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t v = 0;
    int bits = 0;
    for (size_t i = 0; i < text.size() - pad; ++i) {
        const char* at = std::char_traits<char>::find(kAlphabet, 64, text[i]);
        if (!at || text[i] == '\0')
            return false;
        // v is not cleared between groups: at most its ten low bits matter here, and spent ones
        // shift out of the top.
        v = (v << 6) | static_cast<std::uint32_t>(at - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((v >> bits) & 0xff);
        }
    }
    // Bits left under the padding must be zero: "TQ==" passes, while "TR==" leaves 0001 and fails.
    // After a failure bytes may hold a partial result.
    return (v & ((1u << bits) - 1)) == 0;
}

void SessionRecorder::Begin(Engine& engine, std::uint32_t seed) {
    engine_ = &engine;
    head_ = fmt::format(
        "# A recorded crowdforge session: crowdforge --headless --replay FILE plays it again.\n"
        "recording 2\nseed {}\nassets {}\n",
        seed, StateDigest::AssetsDigest(engine.assets()));
    for (const auto& [path, bytes] : StateDigest::DataFiles(engine))
        head_ += bytes.empty() ? fmt::format("datafile {}\n", path)
                               : fmt::format("datafile {} {}\n", path, EncodeBase64(bytes));
    body_.clear();
    digest_ = StateDigest::Spread(kCheckEvery);
    runFrames_ = 0;
    // Zero differs from a real screen size, so the first frame writes a screen line.
    width_ = height_ = 0;
    full_ = false;
    // The journal keeps this recorder's address, so the recorder must stay in place until End
    // unhooks it.
    engine.input.SetJournal([this](const std::string& line) { Line(line); });
}

void SessionRecorder::End() {
    if (engine_)
        engine_->input.SetJournal(nullptr);
    engine_ = nullptr;
}

void SessionRecorder::FlushFrames() {
    if (runFrames_ == 0)
        return;
    // Other durations are printed by fmt in the shortest form that reads back as the same value,
    // so replay can use the exact step.
    body_ += runSeconds_ == kStandardFrame ? fmt::format("frames {}\n", runFrames_)
                                           : fmt::format("frames {} {}\n", runFrames_, runSeconds_);
    runFrames_ = 0;
}

void SessionRecorder::Line(const std::string& line) {
    if (full_)
        return;
    FlushFrames();
    body_ += line;
    body_ += '\n';
    // Measured after appending, so the last line stays whole and the text can pass kMaxBytes by it
    // and the note.
    if (head_.size() + body_.size() > kMaxBytes) {
        full_ = true;
        body_ += "# the recording stopped here: it reached its size limit\n";
        if (engine_)
            engine_->log.Write("recording: full; the rest of the session is not recorded");
    }
}

void SessionRecorder::BeforeFrame(double seconds) {
    if (!engine_ || full_)
        return;
    if (engine_->screen.width != width_ || engine_->screen.height != height_) {
        width_ = engine_->screen.width;
        height_ = engine_->screen.height;
        Line(fmt::format("screen {} {}", width_, height_));
    }
    // Five frames of 1/60 and then one of 0.05 become "frames 5" and "frames 1 0.05".
    if (runFrames_ > 0 && seconds != runSeconds_)
        FlushFrames();
    runSeconds_ = seconds;
    ++runFrames_;
}

void SessionRecorder::AfterFrame() {
    if (!engine_ || full_)
        return;
    const auto digest = digest_.Step(*engine_);
    if (!digest)
        return;
    nlohmann::ordered_json parts = nlohmann::ordered_json::object();
    for (const auto& [name, value] : *digest)
        parts[name] = value;
    // BeforeFrame has already counted this frame, and Line closes its run first, so the check
    // lands after the frame it describes.
    Line(fmt::format("check {} {}", engine_->time.frame, parts.dump()));
}

std::string SessionRecorder::Text() const {
    std::string text = head_ + body_;
    if (runFrames_ > 0)
        text += runSeconds_ == kStandardFrame
                    ? fmt::format("frames {}\n", runFrames_)
                    : fmt::format("frames {} {}\n", runFrames_, runSeconds_);
    return text;
}

bool SessionRecorder::Save(const std::string& path, std::string& error) const {
    // Written beside it and renamed over it only once the disk holds it all, so a full disk
    // leaves no empty or cut recording behind (the name is one a later start clears away).
    const std::string text = Text();
    const std::string temporary = fmt::format("{}.{}-0.tmp", path, ::getpid());
    // The message is built first, because close and unlink may overwrite errno.
    auto fail = [&](const char* what, int fd) {
        error = fmt::format("cannot {} {}: {}", what, path, std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    };
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = fmt::format("cannot write {}: {}", path, std::strerror(errno));
        return false;
    }
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the message.
            if (n == 0)
                errno = EIO;
            return fail("write", fd);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0)
        return fail("write", fd);
    // The descriptor is not to be closed again even when close fails, hence the -1.
    if (::close(fd) != 0)
        return fail("write", -1);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return fail("write", -1);
    return true;
}

}  // namespace cf
