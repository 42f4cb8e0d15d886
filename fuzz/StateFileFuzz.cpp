// Reads arbitrary bytes as a saved state and the journal after it (the first line break ends the
// state), as a start reads the two files: the readers must refuse or accept, never crash. Whatever
// state they accept must write back and read again to the same state; every line of the journal
// that applies must be recorded again as a line that makes the same change, and one refused
// changes nothing; the replay of the journal must stay within it.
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
        std::optional<qint64> generation;
        PersistedState state = PersistedState::fromJson(stateEnd < 0 ? bytes : bytes.first(stateEnd), &generation);
        if (PersistedState::fromJson(state.toJson(generation)) != state)
            std::abort();
        if (stateEnd < 0)
            return 0;
        const QByteArrayView journal = QByteArrayView(bytes).sliced(stateEnd + 1);

        PersistedState replayed = state;
        const StateJournal::Replay replay = StateJournal::replay(replayed, generation.value_or(0), journal);
        if (replay.base > replay.end || replay.end > journal.size() || (replay.changes > 0 && !replay.continues))
            std::abort();
        if (replay.changes == 0 && replayed != state)
            std::abort();

        qint64 number = 0;
        for (const QByteArray& line : journal.toByteArray().split('\n')) {
            const PersistedState before = state;
            try {
                StateJournal::apply(state, line);
            } catch (const JsonError&) {
                if (state != before)
                    std::abort(); // a refused line changes nothing
                continue;
            }
            PersistedState again = before;
            StateJournal::apply(again, StateJournal::change(before, state, ++number));
            if (again != state)
                std::abort();
        }
    } catch (const JsonError&) {
    }
    return 0;
}
