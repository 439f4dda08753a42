# DORVIK_TEST_ENVIRONMENT: the environment every CTest test runs in.
#
# Freed memory is scrubbed, so that a read of it crashes at once instead of
# finding the old bytes still in place. Such a read inside an uninstrumented
# library (QtCore) escapes AddressSanitizer otherwise. In the sanitized build
# ASan's allocator does the scrub and glibc's MALLOC_PERTURB_ has no effect;
# MALLOC_PERTURB_ does it wherever glibc's allocator runs. ASan reads
# max_free_fill_size as an int: a larger figure turns into -1 and fills nothing.
set(DORVIK_FREED_MEMORY_BYTE 171)
set(DORVIK_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:max_free_fill_size=2147483647:free_fill_byte=${DORVIK_FREED_MEMORY_BYTE}"
    "UBSAN_OPTIONS=print_stacktrace=1"
    "MALLOC_PERTURB_=${DORVIK_FREED_MEMORY_BYTE}")
