#pragma once
// Test hooks of libmath. Not for use by the program.

// Makes the calling thread's next allocations made by the column routines
// succeed `successes` more times and then fail (once each, until reset).
// A negative value switches failures off (the default).
void ml_test_fail_allocations_after(int successes);
