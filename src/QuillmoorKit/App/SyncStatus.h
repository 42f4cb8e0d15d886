#pragma once

namespace quillmoor {

// What the sync engine last reported, shown in the popover's footer.
enum class SyncStatus {
    Idle, // nothing due, or only operations waiting for their retry time
    Syncing, // sending
    Offline, // the latest evidence is a request that found no network: since then no request was
             // answered and no network path came up
    SignedOut, // the server refused the credentials; nothing is sent until the engine resumes
};

} // namespace quillmoor
