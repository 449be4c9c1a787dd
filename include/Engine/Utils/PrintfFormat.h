#pragma once
// Marks a printf-style function so the compiler checks its calls. The build
// uses MinGW's ANSI stdio, whose C99 dialect is "gnu_printf"; plain "printf"
// would check the Microsoft dialect and warn on "%zu" and "%lld".
// In a member function "this" is argument 1.

#if defined(__MINGW32__)
#define ENGINE_PRINTF_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define ENGINE_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#endif
