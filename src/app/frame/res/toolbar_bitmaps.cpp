/*
 * Builds the button pictures from short drawing strings and hands them to the application module
 * under their bitmap ids. The preprocessor joins reusable pieces with a picture's own shapes, so
 * each table entry is one finished string constant before the program runs. RegisterToolbarBitmaps
 * walks the table on its first call and passes on each id, the common edge length and the string;
 * later calls return at once. The only state is the flag that remembers the first call. That call
 * has to come before a toolbar asks for one of these ids.
 */
#include "app/frame/res/toolbar_bitmaps.h"

#include "platform/resources.h"

namespace {

// The pictures as shapes in a 24 x 24 grid (see platform/vector_picture.h). Open and save
// buttons share a folder and a disk with an emblem of what they open or save at the top right.

// Parts shared by several pictures.
#define FOLDER                                                                                     \
  "fE0A93A sA0761A w1 M1.5 8.5 H6.5 L8.5 10.5 H15.5 V21.5 H1.5 Z;"                                 \
  "fF7CD5C M1.5 21.5 L4.5 13.5 H19.5 L15.5 21.5 Z;"
// Outlines sit on half units: a stroke of width 1 centred on x = 1.5 covers exactly 1 to 2, so at
// one pixel per unit it fills whole pixels. In R the first four numbers are left, top, width and
// height, so R4.5 8 8 5 covers 4.5..12.5 x 8..13. Later shapes are painted over earlier ones,
// which is why the body comes first.
#define DISK                                                                                       \
  "f3D6FB8 s1F3F75 w1 M1.5 7.5 H14.5 L17.5 10.5 V22.5 H1.5 Z;"                                     \
  "fDCE6F2 s- R4.5 8 8 5 0; f1F3F75 R9.5 9 2 3 0; fFFFFFF R4 15.5 10.5 6 0.5;"
#define EMBLEM_PROJECT                                                                             \
  "fFFFFFF s2F5597 w1 R12.5 0.5 8 7 0.5; f2F5597 s- R12.5 0.5 8 2.5 0.5;"                          \
  "fFFFFFF s2F5597 R15.5 4.5 8 7 0.5; f2F5597 s- R15.5 4.5 8 2.5 0.5;"
// The grid lines come after the header strip because the two vertical ones start at y = 0.5 and
// run through it; painted earlier, they would vanish between y = 1 and 3.5.
#define EMBLEM_DATA                                                                                \
  "fFFFFFF s2E7D4F w1 R12.5 0.5 11 10 0.5; f9FD8B4 s- R13 1 10 2.5 0;"                             \
  "s2E7D4F M12.5 3.5 H23.5 M12.5 7 H23.5 M16.5 0.5 V10.5 M20 0.5 V10.5;"
// The star has ten corners, outer and inner in turn, mirrored about x = 18.5: 22 pairs with 15,
// and 19.5 with 17.5. The commands take absolute coordinates, so moving the star means changing
// every number in it.
#define EMBLEM_IMAGE                                                                               \
  "f1E2A5A s101830 w1 R12.5 0.5 11 10 1;"                                                          \
  "fFFE680 s- M18.5 2 L19.5 4.4 L22 4.6 L20.1 6.3 L20.7 8.8 L18.5 7.5 L16.3 8.8 L16.9 6.3 "        \
  "L15 4.6 L17.5 4.4 Z; fFFFFFF E14.5 2.5 0.6 0.6 E14.5 8.5 0.5 0.5;"
// Q takes a control point and then an end point. The first one leads from 15.5,7.5 to 19,5 and is
// only pulled towards 17,2, so the curve stays clear of the frame's top edge.
#define EMBLEM_PLOT                                                                                \
  "fFFFFFF s5A5A5A w1 R12.5 0.5 11 10 0.5; s3C3C3C M14.5 2 V8.5 H22.5;"                            \
  "sC03030 w1.4 M15.5 7.5 Q17 2 19 5 Q20.5 7.5 22 2.5;"
// The outline cuts the corner between 20,0.5 and 22.5,3, and the last text line stops at 19
// instead of 20.5 to look like the end of a paragraph.
#define EMBLEM_TEXT                                                                                \
  "fFFFFFF s5A5A5A w1 M13.5 0.5 H20 L22.5 3 V11.5 H13.5 Z;"                                        \
  "s6A6A6A M15.5 4.5 H20.5 M15.5 6.5 H20.5 M15.5 8.5 H19;"
// The curve follows the four points so that it is painted over them. It passes near the points
// rather than through each one, as a fitted curve does.
#define EMBLEM_FIT                                                                                 \
  "fFFFFFF s5A5A5A w1 R12.5 0.5 11 10 0.5;"                                                        \
  "f2F5597 s- E15 7.5 1 1 E17.5 4.8 1 1 E20 4.2 1 1 E22 2.5 1 1; sC03030 w1.2 M13.5 9 Q17 1.5 "    \
  "23 2;"
// A window with a blue title bar; its work area is 2..22 x 8..20.
#define WINDOW "fFFFFFF s3C5A8C w1 R1.5 3.5 21 18 1; f4A86D0 s- R2 4 20 3.5 0.5;"
// A sheet of paper with a folded corner over 4..20 x 1..23.
#define SHEET "fFFFFFF s5A5A5A w1 M4.5 1.5 H15 L19.5 6 V22.5 H4.5 Z; fE4E4E4 M15 1.5 V6 H19.5;"
// Meant to follow SHEET: the lines run from x = 7 to 17, inside the paper's 4.5..19.5, and begin
// at y = 9.5, below the folded corner that ends at 6. Put before SHEET, they would be hidden by
// its fill.
#define TEXT_LINES "s7A7A7A w1 M7 9.5 H17 M7 12.5 H17 M7 15.5 H17 M7 18.5 H13;"
// A magnifying glass over the lower right.
#define LENS_SMALL "s8A5A2A w3 M18.5 18.5 L22 22; fD8ECFF s3C3C3C w1.5 E14.5 14.5 5 5;"
// The first shape is the whole pencil including its point; the second repaints the triangle 12,21
// - 13,17 - 15,19 in a lighter colour as the sharpened end. It covers 12..23 x 9..21 and is the
// last part of each picture that uses it, so that it lies on top.
#define PENCIL                                                                                     \
  "fF2B33D s8A5A2A w1 M12 21 L13 17 L21 9 L23 11 L15 19 Z; fF2C9A0 M12 21 L13 17 L15 19 Z;"
// A badge over 16..24 x 12..20, touching the right edge of the grid. Both strokes are 4 units long
// and cross at its centre, 20,16. It comes last in its pictures because it overlaps what they show
// there, such as the right end of GRID.
#define PLUS "s- f2E9A3E R16 12 8 8 1.5; sFFFFFF w1.6 M20 14 V18 M18 16 H22;"
// Has the same square and horizontal bar as PLUS, so the insert and delete buttons for rows and
// columns differ only in colour and sign. A change of position or size belongs in both.
#define MINUS "s- fD03030 R16 12 8 8 1.5; sFFFFFF w1.6 M18 16 H22;"
// Both arguments must be string literals, since they are joined to their neighbours:
// QUESTION("FFFFFF", "2.4") begins "sFFFFFF w2.4 f- M9 9". The colour serves twice, as stroke for
// the hook and as fill for the dot. The blank before the line break in the dot's numbers is
// needed; without it 18 and 1.4 would run together as 181.4.
#define QUESTION(colour, w)                                                                        \
  "s" colour " w" w " f- M9 9 C9 5.5 15 5.5 15 9 C15 11.5 12 11.6 12 14.5; f" colour " s- E12 18 " \
  "1.4 1.4;"
// The axes meet at 4.5,19.5, which leaves a margin on the left and below for the tick marks that
// some pictures add. The curves that follow directly in 11015, 11023 and 11024 name a stroke and a
// width but no fill of their own, so keep the f- here.
#define AXES "s3C3C3C w1 f- M4.5 2.5 V19.5 H22;"
// A grid of three rows and columns over 2..18 x 4..20.
#define GRID                                                                                       \
  "fFFFFFF s5A6A5A w1 R2.5 4.5 17 16 0.5; fD8E8DC s- R3 5 16 3.5 0;"                               \
  "s8A9A8A M2.5 8.5 H19.5 M2.5 12.5 H19.5 M2.5 16.5 H19.5 M8.5 4.5 V20.5 M14 4.5 V20.5;"
// Three frames of 14 x 12, each 3 units further left and 3 lower than the one before, painted from
// back to front. The front one covers 2.5..16.5 x 7.5..19.5, and the bright spots that 11108 adds
// lie within it.
#define FRAMES_DARK                                                                                \
  "f505050 s202020 w1 R8.5 1.5 14 12 1; f383838 R5.5 4.5 14 12 1; f111111 R2.5 7.5 14 12 1;"
// Lines of text in falling sizes with an arrow for the size: a font and its size.
#define FONT_SIZES                                                                                 \
  "s222222 w4 f- M2 5 H14 M2 11.5 H11; w2.2 M2 17 H9; w1.2 M2 21 H7;"                              \
  "s2F6FD0 w1.5 M19 3 V21 M16.5 5.5 L19 3 L21.5 5.5 M16.5 18.5 L19 21 L21.5 18.5;"
// The order gives the depth: the blank sheet stands behind the housing, which hides its lower edge
// at y = 9.5, and the printed sheet is painted over the housing from y = 15.5 down. Pictures 6806
// and 15306 both use it, so a change shows in both.
#define PRINTER                                                                                    \
  "fFFFFFF s5A5A5A w1 M6.5 9.5 V2.5 H17.5 V9.5; s9A9A9A M8.5 5 H15.5 M8.5 7 H14;"                  \
  "fB8BEC8 s4A4E58 R1.5 9.5 21 9 1.5; fFFFFFF s5A5A5A R6.5 15.5 11 7 0; s9A9A9A M8.5 18 H15.5;"    \
  "s- f2E9A3E E19 12.5 1 1;"

// One table row. It holds only a number and a pointer, so the whole table can be a compile-time
// constant.
struct Picture {
  // The key under which the bitmap is registered. It is a bitmap id, not the id of the command
  // that the button sends.
  int id;
  // Points to a string literal, which lives as long as the program, so nothing has to be copied or
  // freed on this side. Shapes end with a semicolon; the shared parts do so too, which lets them
  // be strung together in any number.
  const char *shapes;
};

// Neighbouring literals merge into one string, so FOLDER EMBLEM_DATA gives the folder's shapes
// followed by the emblem's, and 11012 and 11013 differ only in what lies beneath. This needs
// macros, as constants of type const char * could not be joined this way. The order of the rows
// has no effect, but ids must stay unique; none occurs twice. Highlights must fit GRID's lines: in
// 11091 the strip from 12.8 to 16.2 lies in the row between 12.5 and 16.5, and in 11092 the one
// from 9 to 13.7 lies in the column between 8.5 and 14.
constexpr Picture kPictures[] = {
    // Applications.
    {11100, WINDOW "f1E2A5A s- R2.5 8 19 12 0; fFFE680 M12 9 L13.4 12.6 L17 13 L14.3 15.4 "
                   "L15.1 19 L12 17.1 L8.9 19 L9.7 15.4 L7 13 L10.6 12.6 Z;"
                   "fFFFFFF E5 10.5 0.8 0.8 E19 10 0.6 0.6 E19.5 17.5 0.8 0.8 E5.5 17 0.5 0.5;"},
    {11016, "fFFFFFF s2E7D4F w1 R6.5 0.5 16 15 1; R4.5 2.5 16 15 1;" GRID},
    {11011, WINDOW "s3C3C3C w1 f- M5.5 9 V18.5 H20;"
                   "s2E8B57 w1.6 M6.5 16.5 L10 12 L13.5 14.5 L18.5 9.5;"
                   "f2E8B57 s- E10 12 1.3 1.3 E13.5 14.5 1.3 1.3 E18.5 9.5 1.3 1.3;"},
    {11032, SHEET "s3C3C3C w1 f- M7.5 9 V19.5 H17.5; sC03030 w1.6 M8.5 18 Q11 8 13 13 Q15 17 "
                  "17 10;"},
    {11090, WINDOW "s9AAA9A w1 M2 12 H22 M2 16 H22 M8.5 8 V21 M15.5 8 V21;" PENCIL},
    {11050, "fCFE6FF s2F5597 w1.2 M12 2 Q17.5 12 12 22 Q6.5 12 12 2 Z; sC03030 w1 M1 8 L12 12 L23 "
            "8 M1 16 L12 12 L23 16;"},
    {11063, AXES "f2F5597 s- E7 16 1.3 1.3 E10 12.5 1.3 1.3 E13 12 1.3 1.3 E16 8 1.3 1.3 E19 "
                 "5.5 1.3 1.3; sC03030 w1.6 f- M5.5 18 Q13 13 21 3;"},
    {11040, "f2B2B2B s111111 w1 R1.5 3.5 21 18 1.5; f5A5A5A s- R2 4 20 3 0.5;"
            "s8EE08E w1.8 f- M5.5 10.5 L9 13.5 L5.5 16.5; M11 17 H17;"},
    {11070, SHEET TEXT_LINES PENCIL},
    {11069, "fFFF6C8 s8A7A3A w1 R3.5 3.5 17 19 1; s6A6A6A M7 9.5 H17 M7 12.5 H17 M7 15.5 H17 "
            "M7 18.5 H13; s5A5A5A w1.4 f- A7 3.5 1.6 0 180 A12 3.5 1.6 0 180 A17 3.5 1.6 0 180;"},
    {11031, "fFFFFFF s111111 w1 M2.5 1.5 V17 L6 13.5 L8.5 19 L11 18 L8.5 12.5 H13 Z;"
            "f2F6FD0 s- E17.5 15 6 6;"
            "sFFFFFF w1.8 f- M15.3 13.3 C15.3 11 19.7 11 19.7 13.3 "
            "C19.7 15 17.5 15 17.5 17; fFFFFFF s- E17.5 19.3 1 1;"},
    {11030, "f2F6FD0 s1F4F9A w1 E12 12 10.5 10.5;" QUESTION("FFFFFF", "2.4")},
    // Project and data files, shared by the window groups.
    {11027, FOLDER EMBLEM_PROJECT},
    {11028, DISK EMBLEM_PROJECT},
    {11012, FOLDER EMBLEM_DATA},
    {11013, DISK EMBLEM_DATA},
    {11017, SHEET TEXT_LINES "f2F6FD0 s- E17 17 6 6; fFFFFFF E17 13.8 1.1 1.1; R16 15.6 2 5.5 "
                             "0.5;"},
    {11014, GRID "fF7CD5C s- R3 12.8 16 3.4 0; s5A6A5A w1 f- R2.5 12.5 17 4 0;"
                 "f2F6FD0 s- M16 14.5 L23 9 V20 Z;"},
    {11015,
     AXES "s2E8B57 w1.6 M5.5 16 Q9 4 13 11 Q16 16 21 6;"
          "s2F6FD0 w1.6 M8 9 V6.5 H10.5 M15.5 6.5 H18 V9 M18 14.5 V17 H15.5 M10.5 17 H8 V14.5;"},
    {11023, AXES "s2E8B57 w1.6 M5.5 17 Q12 15 21 4;"
                 "s2F6FD0 w1.4 M8 20.5 V23 M13 20.5 V23 M16 20.5 V23 M18 20.5 V23 M19.3 20.5 V23 "
                 "M20.3 20.5 V23;"},
    {11024, AXES "s2E8B57 w1.6 M6 17.5 Q10 8 21 4;"
                 "s2F6FD0 w1.4 M1 16 H3.5 M1 11 H3.5 M1 8 H3.5 M1 6 H3.5 M1 4.7 H3.5 M1 3.7 H3.5;"},
    {6806, PRINTER},
    {11020, SHEET "s9A9A9A w1 M7 5.5 H13 M7 8.5 H12;" LENS_SMALL
                  "s3C3C3C w1 M12.5 14.5 H16.5 M14.5 12.5 V16.5;"},
    // Data entry.
    {11091, GRID "s- f9FD8B4 R3 12.8 16 3.4 0;" PLUS},
    {11092, GRID "s- f9FD8B4 R9 5 4.7 15 0;" PLUS},
    {11093, GRID "s- fF4B0B0 R3 12.8 16 3.4 0;" MINUS},
    {11094, GRID "s- fF4B0B0 R9 5 4.7 15 0;" MINUS},
    // Image window.
    {11101, FOLDER EMBLEM_IMAGE},
    {11102, DISK EMBLEM_IMAGE},
    {11103, "f2A3A6A s101830 w1 R8.5 1.5 14 11 1; R5.5 4.5 14 11 1; f1E2A5A R2.5 7.5 14 11 1;"
            "fFFE680 s- M9.5 9.5 L10.6 12.1 L13.3 12.4 L11.2 14.2 L11.9 16.8 L9.5 15.4 L7.1 16.8 "
            "L7.8 14.2 L5.7 12.4 L8.4 12.1 Z;"},
    {11104, "f2A3A6A s101830 w1 R8.5 1.5 14 11 1; R5.5 4.5 14 11 1; f1E2A5A R2.5 7.5 14 11 1;"
            "fFFFFFF s- E6 10 0.7 0.7 E12 14 0.7 0.7;" PLUS},
    {11105, "fFFFFFF s5A5A5A w1 R1.5 1.5 17 21 1; f1E2A5A s- R3.5 4 4 3 0.5 R3.5 10 4 3 0.5 "
            "R3.5 16 4 3 0.5; s6A6A6A w1 M9.5 5.5 H16 M9.5 11.5 H16 M9.5 17.5 H13;" PENCIL},
    {11108, FRAMES_DARK "fF04040 s- E6 11 0.8 0.8 E13 16.5 0.7 0.7; fFFFFFF E10.5 12.5 0.6 0.6 "
                        "E5 17 0.5 0.5;"},
    {11112, "fA8A8A8 s5A5A5A w1 R8.5 1.5 14 12 1; fC4C4C4 R5.5 4.5 14 12 1; fB0B0B0 R2.5 7.5 "
            "14 12 1; fE2E2E2 s- E9.5 13.5 6 4.6; fFFFFFF E9.5 13.5 3.5 2.6;"},
    {11107, "f- s2F6FD0 w1.2 R1.5 4.5 14 12 1; sE07A1A R7.5 7.5 14 12 1;"
            "sC03030 w1.4 E12 12 3.2 3.2; M12 6.5 V9 M12 15 V17.5 M6.5 12 H9 M15 12 H17.5;"},
    {11109, "fCFE0F8 s2F5597 w1 M6.5 3.5 H21.5 L17.5 8.5 H2.5 Z; M6.5 8.5 H21.5 L17.5 13.5 H2.5 Z;"
            "M6.5 13.5 H21.5 L17.5 18.5 H2.5 Z; s2E9A3E w2 f- M12 14.5 V22 M9 19 L12 22 L15 19;"},
    {11106, "f1E2A5A s101830 w1 R1.5 1.5 16 14 1; fFFE680 s- E7 6 1.5 1.5; fFFFFFF E13 10 0.6 0.6;"
            "f8A8A8A s3C3C3C w1 M17 9.5 L18.6 9.5 L19 11.2 L20.4 11.8 L21.9 10.8 L23.1 12 "
            "L22.1 13.5 L22.7 14.9 L24 15.3 V16.9 L22.7 17.3 L22.1 18.7 L23.1 20.2 L21.9 21.4 "
            "L20.4 20.4 L19 21 L18.6 22.7 H17 L16.6 21 L15.2 20.4 L13.7 21.4 L12.5 20.2 L13.5 "
            "18.7 L12.9 17.3 L11.5 16.9 V15.3 L12.9 14.9 L13.5 13.5 L12.5 12 L13.7 10.8 L15.2 "
            "11.8 L16.6 11.2 Z; fFFFFFF E17.8 16.1 2.2 2.2;"},
    {11110, "s8A5A2A w3.4 f- M15.5 15.5 L21.5 21.5; f1E2A5A s3C3C3C w1.6 E10 10 7.5 7.5;"
            "fFFE680 s- M10 5 L11.2 8.3 L14.7 8.4 L12 10.6 L12.9 14 L10 12 L7.1 14 L8 10.6 "
            "L5.3 8.4 L8.8 8.3 Z;"},
    {11111, "f1E2A5A s101830 w1 R1.5 1.5 21 21 1; fFFFFFF s- E15 14 1.6 1.6 E7 6 0.7 0.7;"
            "sFFE680 w1 M2 14.5 H22; sF04040 w1.5 M2.5 13 C8 13 12 13 13.5 9 C14.5 5 15.5 5 "
            "16.5 9 C18 13 20 13 21.5 13;"},
    // Plots.
    {6805, FOLDER EMBLEM_PLOT},
    {6804, DISK EMBLEM_PLOT},
    {11021, FONT_SIZES},
    {11022, AXES "s2E8B57 w1.4 M6 17 Q11 8 20 12;"
                 "fFFE680 s8A7A3A w1 M8.5 1.5 H19.5 L22.5 4.5 L19.5 7.5 H8.5 Z; s8A7A3A M10.5 "
                 "4.5 H17;"},
    {6809, "f- s3C5A8C w1 R4.5 4.5 15 15 0; sC03030 w1.4 M6 17 Q11 6 18 9;"
           "f2F6FD0 s- R2.5 2.5 4 4 0 R10 2.5 4 4 0 R17.5 2.5 4 4 0 R2.5 10 4 4 0 R17.5 10 4 4 0 "
           "R2.5 17.5 4 4 0 R10 17.5 4 4 0 R17.5 17.5 4 4 0;"},
    {6808,
     "s5A5A5A w1.2 f- M2 18 L8 9 L15 15 L22 5;"
     "fC03030 s7A1010 w1 R5.5 6.5 5 5 0; f2F6FD0 s1F3F75 E15 15 2.8 2.8; f2E9A3E s1E6A2E M20.5 1.5 "
     "L23.5 7.5 H17.5 Z;"},
    {6810, "s3C3C3C w1.4 f- M4.5 21 V2 M4.5 19.5 H22.5; f3C3C3C s- M4.5 0.5 L7 4.5 H2 Z M23.5 19.5 "
           "L19.5 17 V22 Z; s3C3C3C w1 M2 15.5 H4.5 M2 11.5 H4.5 M2 7.5 H4.5 M8.5 19.5 V22 M12.5 "
           "19.5 V22 M16.5 19.5 V22;"},
    // Editor and project description.
    {11072, FOLDER EMBLEM_TEXT},
    {11071, DISK EMBLEM_TEXT},
    {11074, "fFFFFFF s5A5A5A w1 R1.5 1.5 15 19 1; s9A9A9A M4 5.5 H14 M4 8.5 H14 M4 11.5 H10;"
            "s8A5A2A w3 M17.5 17.5 L22 22; fD8ECFF s3C3C3C w1.5 E13.5 13.5 5 5;"},
    {11075, "s8A5A2A w3 f- M13.5 13.5 L18 18; fD8ECFF s3C3C3C w1.5 E9.5 9.5 5 5;"
            "s2E9A3E w1.8 f- A17 17 5 -60 270; f2E9A3E s- M21 10.5 L23.5 14.5 L18.5 14.2 Z;"},
    {11076, "fFFFFFF s5A5A5A w1 R1.5 1.5 9 9 1; fFFE680 R13.5 13.5 9 9 1;"
            "s2F6FD0 w1.8 f- M6 12 Q6 18 11 18; f2F6FD0 s- M10.5 15 L14 18 L10.5 21 Z;"},
    {11077,
     "s2F6FD0 w2.4 f- M6.5 10 H14.5 C22 10 22 21 14.5 21 H9; f2F6FD0 s- M1.5 10 L8 4 V16 Z;"},
    {11081, "s111111 w4 f- M3 5 H21 M3 12 H21 M3 19 H15;"},
    {11082, "f222222 s- M6 3 H22 L20.5 6 H4.5 Z M4.5 10 H20.5 L19 13 H3 Z M3 17 H14 L12.5 20 H1.5 "
            "Z;"},
    {11083, "s222222 w3.4 f- M4 7 H20; s2F6FD0 w1.8 M3 12.5 H21; s9A9A9A w2 M4 18 H20 M4 22 H14;"},
    {11085, "s333333 w2 f- M3 4 H21 M3 9 H14 M3 14 H21 M3 19 H12;"},
    {11086, "s333333 w2 f- M3 4 H21 M7 9 H17 M3 14 H21 M8 19 H16;"},
    {11087, "s333333 w2 f- M3 4 H21 M10 9 H21 M3 14 H21 M12 19 H21;"},
    {11088, "f2F6FD0 s- E4.5 5 2 2 E4.5 12 2 2 E4.5 19 2 2; s333333 w2 f- M9 5 H21 M9 12 H21 M9 19 "
            "H18;"},
    {11080, FONT_SIZES},
    {11084, "fE8D2AE s8A6A3A w1 M12 2 C4 2 1 8 1.5 13 C2 18 6 18 8 16 C10 14 12 16 11.5 18 C11 "
            "21 13 23 16 22 C21 20.5 23 16 23 12 C23 6 19 2 12 2 Z;"
            "fD03030 s- E7 9 2 2; f2E9A3E E12 6 2 2; f2F6FD0 E18 8 2 2; fF2C030 E18.5 14 2 2;"},
    // Optics.
    {11056, "fCFE6FF s2F5597 w1.2 M12 2 Q17.5 12 12 22 Q6.5 12 12 2 Z; s5A5A5A w1 M1 12 H23;"},
    {11057, "fCFE6FF s2F5597 w1.2 M12 2 Q17.5 12 12 22 Q6.5 12 12 2 Z; sC03030 w1 M1 6 H12 L23 "
            "14 M1 18 H12 L23 10;"},
    {11052, "sC03030 w1 f- M2 12 L22 3 M2 12 L22 7.5 M2 12 L22 12 M2 12 L22 16.5 M2 12 L22 21;"},
    {11051, "f- s5A5A5A w1 E12 12 9 9; fC03030 s- E12 12 1.2 1.2 E9 10 1 1 E15 13 1 1 E11 15.5 1 "
            "1 E14 9 1 1 E7 13.5 0.8 0.8 E16.5 16 0.8 0.8;"},
    {11058, "fCFE6FF s2F5597 w1.2 M8 2 Q13.5 12 8 22 Q2.5 12 8 2 Z; f2F5597 s- E18 12 2 2;"},
    {11059, "fCFE6FF s2F5597 w1.2 M8 2 Q13.5 12 8 22 Q2.5 12 8 2 Z; f2F5597 s- E18 8 2 2 E18 16 "
            "2 2;"},
    {11060, "fCFE6FF s2F5597 w1.2 M8 2 Q13.5 12 8 22 Q2.5 12 8 2 Z; f2F5597 s- E18 5 2 2 E18 12 "
            "2 2 E18 19 2 2;"},
    {11025, AXES "s2E8B57 w1.6 M5.5 17 L21 5; s2F6FD0 w1.4 M8 20.5 V23 M15 20.5 V23 M21 20.5 V23;"},
    {11026, AXES "s2E8B57 w1.6 M5.5 5 L21 17; s2F6FD0 w1.4 M1 16 H4 M1 10 H4 M1 4 H4;"},
    // Fits and the pictures they share with the optics window.
    {11065, FOLDER EMBLEM_FIT},
    {11066, DISK EMBLEM_FIT},
    {11064,
     "fFFFFFF s5A5A5A w1 R1.5 3.5 21 17 1; sC03030 w1.6 f- M3 17 C8 17 8 6 10.5 6 C13 6 13 "
     "17 18 17; fDCE6F2 s5A5A5A w1 R16.5 3.5 6 6 0; f3C3C3C s- M17.8 5.5 H21.2 L19.5 7.8 Z;"},
    {11054, SHEET "s3C3C3C w1 f- M7.5 9 V19.5 H14; sC03030 w1.6 M8.5 18 Q10 8 13 12;" PLUS},
    {11055, SHEET "s3C3C3C w1 f- M7.5 9 V19.5 H14; sC03030 w1.6 M8.5 18 Q10 8 13 12;"
                  "s2E9A3E w1.8 f- A18.5 17 4 90 270; f2E9A3E s- M18.5 10.5 L22 13 L18.5 15.5 Z;"},
    {11053, "s5A5A5A w1.5 f- M6 2.5 V21.5 M12 2.5 V21.5 M18 2.5 V21.5;"
            "f4A86D0 s1F3F75 w1 R3.5 12.5 5 3 1; R9.5 5.5 5 3 1; R15.5 15.5 5 3 1;"},
    // Print preview: first, previous, next and last pages, print, close.
    {15303, "f2F6FD0 s1F4F9A w1 R4.5 4.5 3 15 0.5; M19.5 4.5 L9.5 12 L19.5 19.5 Z;"},
    {15300, "f2F6FD0 s1F4F9A w1 M16.5 4.5 L6.5 12 L16.5 19.5 Z;"},
    {15301, "f2F6FD0 s1F4F9A w1 M7.5 4.5 L17.5 12 L7.5 19.5 Z;"},
    {15304, "f2F6FD0 s1F4F9A w1 M4.5 4.5 L14.5 12 L4.5 19.5 Z; R16.5 4.5 3 15 0.5;"},
    {15306, PRINTER},
    {15305, "fD03030 s9A1A1A w1 R3.5 3.5 17 17 3; sFFFFFF w2.6 f- M8.5 8.5 L15.5 15.5 M15.5 8.5 "
            "L8.5 15.5;"},
};

#undef FOLDER
#undef DISK
#undef EMBLEM_PROJECT
#undef EMBLEM_DATA
#undef EMBLEM_IMAGE
#undef EMBLEM_PLOT
#undef EMBLEM_TEXT
#undef EMBLEM_FIT
#undef WINDOW
#undef SHEET
#undef TEXT_LINES
#undef LENS_SMALL
#undef PENCIL
#undef PLUS
#undef MINUS
#undef QUESTION
#undef AXES
#undef GRID
#undef FRAMES_DARK
#undef FONT_SIZES
#undef PRINTER

} // namespace

// May be called from several places, as repeated calls add nothing. Calls must not overlap on
// different threads, since the check and the setting of the flag are two separate steps.
void RegisterToolbarBitmaps() {
  // Being static, it keeps its value between calls, and it starts as false before the first one.
  static bool registered = false;
  if (registered)
    return;
  // Set before the loop, so a nested call during registration would return at once. It also means
  // that an exception from the loop leaves the flag set, and a later call would not add the
  // remaining pictures.
  registered = true;
  // A new picture needs only a table row. Each one gets the size 24, equal to the edge of the
  // drawing grid, so one unit in the strings corresponds to one pixel; changing the constant alone
  // would put the half-unit outlines off the pixel raster.
  for (const Picture &p : kPictures)
    platform::ApplicationModule().AddVectorBitmap(p.id, kToolbarPictureSize, p.shapes);
}
