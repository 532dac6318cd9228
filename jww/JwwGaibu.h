// The exchange-file library: the drawing store that holds what the host sent,
// the reader of JWC_TEMP.TXT, the number format and the writers that turn the
// store back into exchange records. This header is its table of contents:
// what a caller uses, in the order of one run; the types are in the small
// headers it includes.
//
// One run, as the dialog makes it: JwwInit, JwwReadFile, JwwResetAttr; on
// OK JwwOutTarget, the operation's records (JwwOut, JwwOutLg ...) and
// JwwWriteAll; on closing JwwWriteFile, then JwwDone.
//
// Contract:
// - Portable C++20: no platform header, no UI, no output besides the exchange
//   file. The drawing store `Jww` holds all that was read and the output
//   list. Beside it the library keeps only what outlives or serves it: the
//   file access in force (JwwSetFileIo), the last read and write errors, the
//   output file being written, and JwwParseLine's scratch.
// - Nothing throws across a routine's boundary; bad input reads as 0 or is
//   ignored; failures are reported by the truth values of JwwReadFile and
//   JwwWriteFile and the reasons JwwReadError and JwwWriteError give.
// - Texts from the file are Shift-JIS bytes and are never converted.
// - Every real written goes through JwwFloatStr; every number read through
//   TextToInt / TextToFloat (geom/MyFunc.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "jww/constants.h"     // limits, tolerances, entity kind codes, attribute flag indices
#include "jww/out_list.h"      // JwwOutList: the output line list; JwwCutLength, an entry's cut
#include "jww/records.h"       // TJwwEnt...: one record type per entity kind, TJwwEntRef
#include "jww/short_string.h"  // JwwShortString: the text and font name of a text record
#include "jww/store.h"         // TJwwStore and the one store Jww; JwwInit, JwwDone, JwwResetAttr
#include "jww/tokens.h"        // TJwwTokens: the tokens of one line and their values

// ---------------------------------------------------------------------------
// Reading the exchange file (exchange_file.cpp)

// Reads the file into the store; false when it is missing or a read failed.
bool JwwReadFile(const std::filesystem::path& path);
// Why the last JwwReadFile or JwwWriteFile failed; empty after a success or no file.
struct TJwwFileError {
  std::filesystem::path Path;  // the file that could not be read or written
  std::error_code Code;        // the system's own reason
  explicit operator bool() const { return static_cast<bool>(Code); }
};
// The failure of the last JwwReadFile.
const TJwwFileError& JwwReadError();
// Tokenizes one line (without its line end) and applies the first record rule that holds.
void JwwParseLine(std::string_view line);
// Splits a line into tokens whose bytes live in `scratch` (tokenizer.cpp).
void JwwTokenize(std::string_view line, std::string& scratch, TJwwTokens& out);
// R[k] := TextToFloat(T[k]) for k = 1..N, 0 past N (tokenizer.cpp).
void JwwReadReals(TJwwTokens& t);

// ---------------------------------------------------------------------------
// The output list and the written file (exchange_file.cpp)

// Appends one entry to the store's list: the first 255 bytes, never half a character.
void JwwOut(std::string_view text);
// Empties the store's list (a target named by JwwOutTarget starts over).
void JwwClearOut();
// The entries appended to the store's list since it was emptied.
int32_t JwwOutCount();
// From now on the list's full blocks go to a temporary file beside `exchangeFile`.
void JwwOutTarget(const std::filesystem::path& exchangeFile);
// Writes the list, or "hq" when it is empty, to `path` through a temporary file.
bool JwwWriteFile(const std::filesystem::path& path);
// The failure of the last JwwWriteFile.
const TJwwFileError& JwwWriteError();

// ---------------------------------------------------------------------------
// The number format (number_format.cpp)

// x in the file's number format into buf (32 bytes or more): its length. No allocation or locale.
std::size_t JwwFloatStr(double x, char* buf);
std::string JwwFloatStr(double x);
// Decimal and upper-case hexadecimal (32-bit pattern) integer forms.
std::size_t JwwIntStr(int32_t v, char* buf);
std::size_t JwwHexStr(int32_t v, char* buf);
std::string JwwIntStr(int32_t v);
std::string JwwHexStr(int32_t v);

// ---------------------------------------------------------------------------
// Where the output records go (attr_out.cpp)

// The attribute fields that the records compare and set, and the list they append to.
struct TJwwWriter {
  // The attribute state last emitted is read and set here; the defaults and
  // the tables are always the drawing store's.
  TJwwAttrs* State = nullptr;
  // Where the records go. Null: nothing is formatted or appended, only the
  // attribute fields change.
  JwwOutList* Out = nullptr;
};
// The drawing store and its output list: the default of every record routine.
TJwwWriter& JwwMainWriter();

// ---------------------------------------------------------------------------
// Attribute output records (attr_out.cpp)

// A colour and a line type as the records write them: 0 or less is the drawing's default.
int32_t JwwMapLc(int32_t n);
int32_t JwwMapLt(int32_t n);
// lg: the layer group. Lg to LcEx are written only when the value changes.
void JwwOutLg(int32_t v, TJwwWriter& w = JwwMainWriter());
// ly: the layer.
void JwwOutLy(int32_t v, TJwwWriter& w = JwwMainWriter());
// lc: the colour.
void JwwOutLc(int32_t v, int32_t map, TJwwWriter& w = JwwMainWriter());
// lt: the line type.
void JwwOutLt(int32_t v, int32_t map, TJwwWriter& w = JwwMainWriter());
// lw: the line width.
void JwwOutLw(int32_t v, TJwwWriter& w = JwwMainWriter());
// cn: the text style (size, colour, spacing).
void JwwOutCn(int32_t n, int32_t c, int32_t map, double wd, double h, double d,
              TJwwWriter& w = JwwMainWriter());
// cc: the Cc value of the texts that follow.
void JwwOutCc(int32_t v, TJwwWriter& w = JwwMainWriter());
// The font name of the texts that follow.
void JwwOutFont(std::string_view name, TJwwWriter& w = JwwMainWriter());
// pn: the colour of the points that follow.
void JwwOutPn(int32_t v, int32_t map, TJwwWriter& w = JwwMainWriter());
// lc10 and the extended colour of the solids that follow.
void JwwOutLcEx(int32_t v, TJwwWriter& w = JwwMainWriter());
// z1 to z5: the flag bits of the entity that follows, always.
void JwwOutZ(int32_t bits, TJwwWriter& w = JwwMainWriter());

// ---------------------------------------------------------------------------
// Entity output records (entity_out.cpp): none for a degenerate entity

// A line segment.
void JwwOutLine(double x1, double y1, double x2, double y2, JwwOutList& out = Jww.Out);
// "pl" and "#": the brackets of a polyline.
void JwwOutPl();
void JwwOutPlEnd();
// A point.
void JwwOutPoint(double x, double y, JwwOutList& out = Jww.Out);
// A point with a code.
void JwwOutPointEx(int32_t code, double x, double y, double factor, double param,
                   JwwOutList& out = Jww.Out);
// A circle.
void JwwOutCircle(double x, double y, double r, JwwOutList& out = Jww.Out);
// An arc or ellipse.
void JwwOutArc(double x, double y, double r, double ang1, double ang2, double flat, double tilt,
               JwwOutList& out = Jww.Out);
// A text of the given kind.
void JwwOutText(int32_t kind, std::string_view text, double x, double y, double dx, double dy,
                JwwOutList& out = Jww.Out);
// A dimension: its line and its text.
void JwwOutDim(std::string_view text, double x1, double y1, double x2, double y2, double tx,
               double ty, double tdx, double tdy, JwwOutList& out = Jww.Out);
// Solids of two, three and four corners.
void JwwOutSl2(double x1, double y1, double x2, double y2, JwwOutList& out = Jww.Out);
void JwwOutSl3(double x1, double y1, double x2, double y2, double x3, double y3,
               JwwOutList& out = Jww.Out);
void JwwOutSl4(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
               double y4, JwwOutList& out = Jww.Out);
// "sc" and "se": the curved solids of seven reals and a code.
void JwwOutSc(int32_t code, double x, double y, double r, double flat, double v5, double v6,
              double v7, JwwOutList& out = Jww.Out);
void JwwOutSe(int32_t code, double x, double y, double r, double flat, double v5, double v6,
              double v7, JwwOutList& out = Jww.Out);
// "so" and "sg": the curved solids of eight reals.
void JwwOutSo(double x, double y, double r, double flat, double v5, double v6, double v7, double r2,
              JwwOutList& out = Jww.Out);
void JwwOutSg(double x, double y, double r, double flat, double v5, double v6, double v7, double r2,
              JwwOutList& out = Jww.Out);

// ---------------------------------------------------------------------------
// The store writer (store_writer.cpp)

// The writer's progress display: SetText (UTF-8) repaints at once, without the message loop.
class TJwwProgress {
 public:
  virtual void SetText(std::string_view text) = 0;

 protected:
  ~TJwwProgress() = default;
};
// The keyboard as the writer sees it.
class TJwwKeys {
 public:
  // Is the Escape key down at this moment?
  virtual bool EscapeDown() = 0;

 protected:
  ~TJwwKeys() = default;
};
// Writes every stored entity in read order; Progress and Keys may be null (none, no stop).
void JwwWriteAll(int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt, int32_t OvLw,
                 int32_t OvTextLc, int32_t OvCc, int32_t OvLcEx, TJwwProgress* Progress,
                 TJwwKeys* Keys);
