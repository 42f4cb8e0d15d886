// Reads arbitrary bytes as a saved state: the reader must refuse or accept, never crash, and
// whatever it accepts must write back and read again to the same state.
#include "App/PersistedState.h"
#include "Core/JsonReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const quillmoor::PersistedState state = quillmoor::PersistedState::fromJson(bytes);
        if (quillmoor::PersistedState::fromJson(state.toJson()) != state)
            std::abort();
    } catch (const quillmoor::JsonError&) {
    }
    return 0;
}
