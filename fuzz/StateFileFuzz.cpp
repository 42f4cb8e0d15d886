// Reads arbitrary bytes as a saved state and the journal lines after it (the first line break ends
// the state): the readers must refuse or accept, never crash. Whatever state they accept must write
// back and read again to the same state, and every change of the journal that applies must be
// recorded again as a line that makes the same change.
#include "App/PersistedState.h"
#include "App/StateJournal.h"
#include "Core/JsonReader.h"

#include <cstdint>
#include <cstdlib>

using namespace quillmoor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype stateEnd = bytes.indexOf('\n');
    try {
        PersistedState state = PersistedState::fromJson(stateEnd < 0 ? bytes : bytes.first(stateEnd));
        if (PersistedState::fromJson(state.toJson()) != state)
            std::abort();
        if (stateEnd < 0)
            return 0;
        for (const QByteArray& line : bytes.sliced(stateEnd + 1).split('\n')) {
            const PersistedState before = state;
            try {
                StateJournal::apply(state, line);
            } catch (const JsonError&) {
                if (state != before)
                    std::abort(); // a refused line changes nothing
                continue;
            }
            const std::optional<QByteArray> again = StateJournal::change(before, state);
            if (!again)
                std::abort();
            PersistedState replayed = before;
            StateJournal::apply(replayed, *again);
            if (replayed != state)
                std::abort();
        }
    } catch (const JsonError&) {
    }
    return 0;
}
