// The library's fixed banner and version texts.

#ifndef BRELA_UTIL_VERSION_H
#define BRELA_UTIL_VERSION_H

namespace brela {

// Multi-line banner framed by asterisk lines; ends with a newline.
const char* copyright();

// Three dot-separated numbers, e.g. "0.1.0".
const char* version();

} // namespace brela

#endif
