#pragma once

// Without TZ in the environment the C library looks at /etc/localtime again for every
// local date it converts (one stat per date value: a third of the time of exporting a
// large group). Naming the same file once in TZ keeps the same zone and reads it once.
// Call at the very start of main, before any thread exists.
void PinLocalTimeZone();
