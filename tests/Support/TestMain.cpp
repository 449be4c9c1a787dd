#include <gmock/gmock.h>

#include <windows.h>

namespace
{
// Wine ends only the thread whose stack ran out, and the process then takes
// the exit code of its last thread: 0 when a helper thread ended well. The
// run must fail as a crash does instead; the guaranteed stack lets this
// handler run.
LONG CALLBACK EndOnStackOverflow(EXCEPTION_POINTERS* pException)
{
    if (pException->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW)
        TerminateProcess(GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
    return EXCEPTION_CONTINUE_SEARCH;
}
} // namespace

int main(int argc, char** argv)
{
    // A failing test must never wait on a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ULONG nGuaranteedBytes = 64 * 1024;
    SetThreadStackGuarantee(&nGuaranteedBytes);
    AddVectoredExceptionHandler(1, &EndOnStackOverflow);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
