/*
 * Gives the dialog template and its controls their numbers, shared by the table that builds the
 * dialog and the code that addresses it. Several numbers are tied by arithmetic: a slider's number
 * field has the slider's id plus 1, and check boxes for one option word or radio buttons for one
 * choice form unbroken runs. Some members of these runs have no name here and appear in the
 * template as plain numbers, so an id that looks free may be taken.
 */
#pragma once
// Template 18500 "Einstellungen für Dateiformat und Vorschau" and the ids of its controls.

inline constexpr int kFormatDialogId = 18500;
inline constexpr int kFormatDialogHelp = 7650;
inline constexpr int kFdImmediate = 18502;
// The mask has seven bits set, one for each of the seven ids in the run.
inline constexpr int kFdViewFirst = 18503; // ViewOptions boxes 18503-18509 (mask 0x441F)
inline constexpr int kFdLogY = 18503;
inline constexpr int kFdKeepHue = 18504;
// Green and blue follow as 18506 and 18507.
inline constexpr int kFdApplyRed = 18505;
inline constexpr int kFdJoint = 18508;
inline constexpr int kFdLogX = 18509;
// The step of 2 leaves room for the number fields 18516, 18518 and 18520; the next free place
// already belongs to kFdDarkScale.
inline constexpr int kFdGainBase = 18515; // gain sliders 18515, 18517, 18519 (buddies + 1)
inline constexpr int kFdGainRed = 18517;
inline constexpr int kFdGainGreen = 18519;
inline constexpr int kFdDarkScale = 18521; // buddy 18522
inline constexpr int kFdOffsetBase = 18528; // offset sliders 18528, 18530, 18532
inline constexpr int kFdOffsetRed = 18530;
inline constexpr int kFdOffsetGreen = 18532;
inline constexpr int kFdBayerGroup = 18536; // buttons 18537-18540
inline constexpr int kFdGradation = 18542;
inline constexpr int kFdGamma = 18543; // buddy 18544
inline constexpr int kFdGammaEdit = 18544;
inline constexpr int kFdFormatGroup = 18545; // buttons 18546-18550
inline constexpr int kFdRedBlueMin = 18555;
inline constexpr int kFdEdge = 18556;
inline constexpr int kFdHistogram = 18557;
inline constexpr int kFdNeutral = 18558;
inline constexpr int kFdFringe = 18559;
inline constexpr int kFdEndAction = 18561;
inline constexpr int kFdSaturation = 18563; // buddy 18564
inline constexpr int kFdHotPixel = 18565;
// Ten ids stand against the ten set bits of the mask. The run includes kFdDebayer to kFdNegative,
// the unnamed 18575 and kFdMask as its last box.
inline constexpr int kFdOptionFirst = 18567; // Options boxes 18567-18576 (mask 0x9AFC)
inline constexpr int kFdDebayer = 18570;
inline constexpr int kFdDebayerBalance = 18571;
inline constexpr int kFdDark = 18572;
inline constexpr int kFdFlat = 18573;
inline constexpr int kFdNegative = 18574;
inline constexpr int kFdMask = 18576;
inline constexpr int kFdBadPixels = 18586;
inline constexpr int kFdMonochrome = 18587;
inline constexpr int kFdRawGain = 18588;
inline constexpr int kFdRawOffset = 18589;
inline constexpr int kFdWhiteBalance = 18590;
inline constexpr int kFdPreDecode = 18591;
inline constexpr int kFdNoise = 18592;
inline constexpr int kFdDarkIsRaw = 18593;
inline constexpr int kFdBlackGroup = 18594; // buttons 18595-18597
inline constexpr int kFdBias = 18598;
inline constexpr int kFdAutoSaturation = 18599;
inline constexpr int kFdFlatOffset = 18600;
inline constexpr int kFdFlatCutoff = 18601;
inline constexpr int kFdDarkTempOn = 18602;
inline constexpr int kFdBiasTempOn = 18603;
inline constexpr int kFdDarkTemp = 18604;
inline constexpr int kFdBiasTemp = 18605;
inline constexpr int kFdTempCoefficient = 18606;
inline constexpr int kFdRawBias = 18607;
// Labels that follow the dialog's size.
inline constexpr int kFdLabelSaturation = 18670;
// A label needs such an id to be found at run time; the remaining labels of the template share -1.
inline constexpr int kFdLabelFringe = 18671;
inline constexpr int kFdLabelRedBlue = 18672;
inline constexpr int kFdLabelNoise = 18673;
inline constexpr int kFdLabelEdge = 18674;
inline constexpr int kFdLabelApply = 18675;
inline constexpr int kFdLabelGradation = 18676;
// The pattern the file names, shown where the settings read another.
inline constexpr int kFdFilePattern = 18677;

// Registers the template once; its id.
int RegisterFormatDialogResources();
