#pragma once
// The menu operations on the client's data sets ("&Math", "F&ilter", "A&nalytik" and the list
// commands of "Daten&sätze"): one file per family, all reporting through the main client. The
// commands reach them through the client's service hooks, which InstallDataSetOperations fills;
// the management dialog calls Brelix::ApplyArithmetic and Brelix::RunDataSetCommand directly.

#include <cstdint>

class Arry;
class Brelix;
class BrelixData;

// Fills the client's hooks of the arithmetic, filter and analytics menus and takes the list
// commands 7189-7191 of the data-set dialogs' hook (the other ids go on to the hook before).
void InstallDataSetOperations(Brelix &client);

// The smoothing commands 7131-7133 on set (null: none): a grid, or a filtered array that is
// non-empty and 1-D; Savitzky-Golay (7133) not on a grid.
bool SmoothingApplies(const BrelixData *set, int id);

// The families behind Brelix::RunDataSetCommand and the analytics hook.
void RunSmoothingOrCalculus(Brelix &client, int id, int index);
void RunArrangeCommand(Brelix &client, int id, int index);
void RunFourierCommand(Brelix &client, int id);

// Runs a command body: an error that escapes its own handling (an element type a check cannot
// read, say) becomes the error's message instead of ending the program.
void RunGuarded(Brelix &client, void (*body)(Brelix &, int, int), int id, int index);

// Parameters kept for the life of the process, shared by every data set and coordinate.
struct ArithmeticConstants {
  double addend = 0.0;
  double factor = 1.0;
  double divisor = 1.0;
};
ArithmeticConstants &RememberedConstants();

enum class SmoothingWeight : int32_t { Rectangle = 0, Triangle = 1, Gauss = 2 };
struct SmoothingParameters {
  int32_t halfWidth = 3;
  int32_t order = 0;
  int32_t extraWidth = 0;
  int32_t medianMean = 0;
  SmoothingWeight weight = SmoothingWeight::Rectangle;
};
SmoothingParameters &RememberedSmoothing();

// The elements of a 1-D double array when they lie one after the other (long records are used
// in place), else null.
double *ContiguousDoubles(const Arry &a);

// Replaces the n values of y by the derivative, its inverse or the cumulative trapezoid
// integral over x, in place (x and y dense doubles).
void DerivativeInPlace(const double *x, double *y, uint32_t n);
void InverseDerivativeInPlace(const double *x, double *y, uint32_t n);
void IntegralInPlace(const double *x, double *y, uint32_t n);

// The frequency axis of the Fourier commands: a resized to m values from 0 to f times the
// sampling rate that a's old values give (NaN ignored).
void MakeFrequencyAxis(Arry &a, uint32_t m, double f);

// The command numbers of the three-data-set menu.
inline constexpr int kCmInterpolateFirst = 7414;
inline constexpr int kCmExtrapolateFirst = 7419;
inline constexpr int kCmConvolve = 7423;
inline constexpr int kCmDeconvolve = 7424;
inline constexpr int kCmRealFft = 7425;
inline constexpr int kCmInverseFft2D = 7428;
