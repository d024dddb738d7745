// The engine's clock: real time in milliseconds, for stage timing and as the
// random seed. Any thread.
#pragma once

double TIVGetTime();
