// Clang thread-safety annotations. They document which lock guards which member
// and let a Clang build with -Wthread-safety check it; under GCC they vanish.
#pragma once

#if defined(__clang__)
#define PLIMO_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define PLIMO_THREAD_ANNOTATION(x)
#endif

#define PLIMO_CAPABILITY(x) PLIMO_THREAD_ANNOTATION(capability(x))
#define PLIMO_SCOPED_CAPABILITY PLIMO_THREAD_ANNOTATION(scoped_lockable)
#define PLIMO_GUARDED_BY(x) PLIMO_THREAD_ANNOTATION(guarded_by(x))
#define PLIMO_PT_GUARDED_BY(x) PLIMO_THREAD_ANNOTATION(pt_guarded_by(x))
#define PLIMO_REQUIRES(...) PLIMO_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define PLIMO_EXCLUDES(...) PLIMO_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define PLIMO_ACQUIRE(...) PLIMO_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define PLIMO_RELEASE(...) PLIMO_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define PLIMO_TRY_ACQUIRE(...) PLIMO_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define PLIMO_NO_THREAD_SAFETY_ANALYSIS PLIMO_THREAD_ANNOTATION(no_thread_safety_analysis)
