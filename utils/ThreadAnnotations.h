#pragma once
// Clang's thread-safety attributes; other compilers see nothing. Build with clang and
// -Wthread-safety to have the lock discipline checked.

#if defined(__clang__)
#define ESKA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ESKA_THREAD_ANNOTATION(x)
#endif

#define ESKA_CAPABILITY(x) ESKA_THREAD_ANNOTATION(capability(x))
#define ESKA_SCOPED_CAPABILITY ESKA_THREAD_ANNOTATION(scoped_lockable)
#define ESKA_GUARDED_BY(x) ESKA_THREAD_ANNOTATION(guarded_by(x))
#define ESKA_PT_GUARDED_BY(x) ESKA_THREAD_ANNOTATION(pt_guarded_by(x))
#define ESKA_ACQUIRED_BEFORE(...) ESKA_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ESKA_ACQUIRED_AFTER(...) ESKA_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define ESKA_REQUIRES(...) ESKA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ESKA_ACQUIRE(...) ESKA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ESKA_RELEASE(...) ESKA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ESKA_EXCLUDES(...) ESKA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ESKA_NO_THREAD_SAFETY_ANALYSIS ESKA_THREAD_ANNOTATION(no_thread_safety_analysis)
