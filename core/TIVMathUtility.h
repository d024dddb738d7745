// Math wrappers and the engine's random generator. The generator reseeds libc's
// 48-bit generator on every call from the clock plus a process-wide counter;
// that state is unlocked and used by one worker thread at a time.
#pragma once

class TIVMathUtility {
public:
    static int TIVRandomGen();
    static double TIVSqrt(double x);
    static double TIVLog(double x);
    static double TIVExp(double x);
    static double TIVCeiling(double x);
    static double TIVPow(double x, double y);
    static double TIVRound(double x);
    static double TIVSin(double x);
    static int TIVMin(int a, int b);
    static int TIVMax(int a, int b);
    static double TIVMax(double a, double b);
    static int TIVAbs(int x);
};
