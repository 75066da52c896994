#pragma once
// Internal (sources only): libjpeg reports fatal errors through a callback that must not
// return; this one records the message and jumps back to the caller's setjmp point.
#include <csetjmp>

#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace quorvel::codecs::detail {

struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] inline void jpegErrorExit(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}

}  // namespace quorvel::codecs::detail
