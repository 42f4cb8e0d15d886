// Feeds arbitrary text to the path a sign-in redirect takes: the check of a second start's argument,
// the hand-over to the running app as fully encoded text, the same check on the other side, and the
// reading of the query. Besides crashes and sanitizer reports it stops when a redirect accepted on
// one side would be refused on the other, or would read differently there: the sign-in would then
// be lost between the two processes.
#include "Desktop/CallbackRelay.h"
#include "Net/AuthorizationCallback.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quillmoor;

namespace {

// Names the broken promise before stopping, so that a found input explains itself.
void require(bool condition, const char* promise)
{
    if (condition)
        return;
    std::fprintf(stderr, "broken: %s\n", promise);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString scheme = QStringLiteral("quillmoor");
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QUrl> given = CallbackRelay::callbackURL(text, scheme);
    if (!given)
        return 0;
    const AuthorizationCallback read(*given);
    require(read == AuthorizationCallback(*given), "the same redirect reads the same");

    const std::optional<QUrl> handed = CallbackRelay::callbackURL(given->toString(QUrl::FullyEncoded), scheme);
    require(handed.has_value(), "a redirect accepted by a second start is accepted by the running app");
    require(AuthorizationCallback(*handed) == read, "the running app reads what the second start read");
    return 0;
}
