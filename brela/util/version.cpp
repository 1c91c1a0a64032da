#include <brela/util/version.h>

// One definition so the banner and version() can never disagree.
#define BRELA_VERSION_TEXT "0.1.0"

namespace brela {

const char* copyright()
{
    return "******************************************************************\n"
           " brela " BRELA_VERSION_TEXT "\n"
           " Copyright (C) 2026 the brela developers.\n"
           " All rights reserved.\n"
           "******************************************************************\n";
}

const char* version()
{
    return BRELA_VERSION_TEXT;
}

} // namespace brela
