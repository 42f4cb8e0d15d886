// The interface descriptions of the Wayland protocols the app speaks beyond the core one, as
// wayland-scanner writes them in C. Their header comes first, so that the descriptions are defined
// with the C linkage under which the header declares them; the hidden visibility the C code asks
// for does not apply to names the header declared already, which is harmless in a static program.
extern "C" {
#include "ext-idle-notify-v1-client.h"
#include "org-kde-kwin-idle-client.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#include "ext-idle-notify-v1.c"
#include "org-kde-kwin-idle.c"
#pragma GCC diagnostic pop
}
