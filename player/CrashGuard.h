#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Task.h"

namespace lumora {

// Keeps a crash while stored content is opened from repeating. Before a stored file is opened the
// content and its layout are noted in "OpeningContent.json" of the local folder, replaced whole, and
// the note goes once the item plays, fails or is let go. A note that a run left behind names what
// may have taken that run down: the next run skips it, and a content that two runs in a row died
// opening is skipped until a newer version of its file is stored. Inactive until Start. Any thread.
class CrashGuard {
public:
    // One content being opened; its note goes at Done or with the last copy of it.
    class Opening {
    public:
        explicit Opening(std::uint64_t id) : id_(id) {}
        ~Opening();
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;

        void Done();

    private:
        std::uint64_t id_;
        bool done_ = false;
    };

    // A content may be opened under its note, or it is skipped for the reason given.
    struct Admission {
        std::shared_ptr<Opening> opening;
        std::optional<std::string> skipReason;
    };

    // At start-up, before anything plays. Blocking: reads what the last run left noted (each content in
    // it with a log line and a device error) and starts the note of this run.
    static void Start();
    // The clean stop: what is still being opened did not take the process down. Later changes are
    // no longer written.
    static void Stop();
    static bool IsActive();

    // Blocking: the reason the content is skipped; none when it may be opened.
    static std::optional<std::string> SkipReason(std::int32_t contentId, const std::string& storedFile);
    // Blocking: notes the content of the layout as being opened, unless it is skipped.
    static Admission Admit(std::int32_t layoutId, std::int32_t contentId, const std::string& storedFile);
    // Admit on the pool; at once, with no note, while the guard is inactive.
    static platform::Task<Admission> AdmitAsync(std::int32_t layoutId, std::int32_t contentId, std::string storedFile);

private:
    static void Close(std::uint64_t id);
};

}  // namespace lumora
