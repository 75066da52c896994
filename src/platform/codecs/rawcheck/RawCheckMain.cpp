// quorvel-raw-check: opens bytes with LibRaw's header parser in a process of its own, so that
// a parser crash ends this small program instead of the photo library. See
// detail/RawCheckProtocol.hpp for how it is called.
#include "platform/codecs/detail/RawCheckProtocol.hpp"

#include <libraw/libraw.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
    using namespace quorvel::codecs::detail;
    // A stuck parse (a loop on damaged structures) ends by the alarm's default action, which
    // the starting process reads as "did not finish".
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10;
    alarm(static_cast<unsigned>(seconds > 0 ? seconds : 10));
    struct stat st {};
    if (fstat(kRawCheckBytesFd, &st) != 0) _exit(kRawCheckNotRun);
    if (st.st_size <= 0) _exit(kRawCheckRefused);  // nothing to open
    const auto size = static_cast<std::size_t>(st.st_size);
    // Private and read-only: LibRaw takes a non-const pointer but never writes through it,
    // and a write would fault here rather than change anything.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, kRawCheckBytesFd, 0);
    if (mapped == MAP_FAILED) _exit(kRawCheckNotRun);
    LibRaw raw(LIBRAW_OPTIONS_NONE);
    const bool opened = raw.open_buffer(mapped, size) == LIBRAW_SUCCESS;
    // _exit: no destructors or exit handlers (a leak checker's report in a sanitizer build
    // would turn an open into a failure).
    _exit(opened ? kRawCheckOpened : kRawCheckRefused);
}
