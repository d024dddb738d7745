// Words for why the engine refused or failed a request. The engine answers with
// a bare code (6 for most failures); the exception lines it logs on the way say
// more, so every one is noted as it is logged, and the reason the latest
// request failed is told from the lines noted since the one before. Any
// thread notes; one thread takes.
#pragma once

#include <string>

class EngineFailure {
public:
    // Keeps what `line` (an engine log line) tells about a failure, if anything.
    static void Note(const char* line);

    // Why the request just answered with `code` failed, in words, and forgets
    // what was noted: the reason the log gave, or else the meaning of the code.
    static std::string Take(int code);
};
