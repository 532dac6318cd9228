// The store writer: read order, the attribute records of each kind in their
// order, overrides, polyline brackets, progress and the Escape stop.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "jww/JwwGaibu.h"
#include "jww/internal/store_writer.h"
#include "out_entries.h"

namespace {

using Lines = std::vector<std::string>;

// Joins the parts in the order given, so that an expected list can put the shared kPen records in
// front of what a row adds itself.
Lines Cat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The defaults are the values JwwResetAttr gives the current attributes. A first entity with this
// head still writes all of its records, because the reset marks every attribute as unset. zf is a
// bit set: 3 gives "z1" and "z2", 4 gives "z3".
TJwwEntHead Head(int32_t lg = 0, int32_t ly = 0, int32_t lc = 1, int32_t lt = 1, int32_t lw = 0,
                 int32_t zf = 0) {
  TJwwEntHead h;
  h.Lg = lg, h.Ly = ly, h.Lc = lc, h.Lt = lt, h.Lw = lw, h.Zf = zf;
  return h;
}

// A one-character name keeps the expected font record short. kFont below spells out the record for
// this name, so the two must change together.
const std::string& FontF() {
  static const std::string f(1, 'F');
  return f;
}

// Entities stored the way the reader stores them.
void AddLine(int32_t pl, double x1, double y1, double x2, double y2, TJwwEntHead h = Head()) {
  // The line table keeps head and polyline number per run of lines and only the ends per line. The
  // head therefore goes in through the call, and the ends through the reference it returns.
  JwwAddLine(h, pl) = TJwwLineEnds{x1, y1, x2, y2};
}
TJwwEntCircle& AddCircle(double x, double y, double r, TJwwEntHead h = Head()) {
  // JwwNewEntity fills the head from the current attributes in Jww. The assignment after it
  // replaces that head, so a test does not depend on the reader's state.
  auto& e = JwwNewEntity(Jww.Circles, Jww.CircleCount, JwwKindCircle);
  e.Head = h, e.X = x, e.Y = y, e.R = r;
  return e;
}
TJwwEntArc& AddArc(TJwwEntHead h = Head()) {
  auto& e = JwwNewEntity(Jww.Arcs, Jww.ArcCount, JwwKindArc);
  // The record lists these values in the same order: "ci 1 2 3 0 90 1 0".
  e.Head = h, e.X = 1, e.Y = 2, e.R = 3, e.Ang1 = 0, e.Ang2 = 90, e.Flat = 1, e.Tilt = 0;
  return e;
}
// Cn 0 is the free style, whose record carries size and colour: "cn0 2.5 2.5 0 2", with the 2
// taken from the default head. The other kinds default to colour 1, so a mix-up of pen and text
// colour shows.
TJwwEntText& AddText(std::string str, TJwwEntHead h = Head(0, 0, 2)) {
  auto& e = JwwNewEntity(Jww.Texts, Jww.TextCount, JwwKindText);
  e.Head = h, e.Kind = 0, e.Cc = 0, e.Cn = 0, e.W = 2.5, e.H = 2.5, e.D = 0;
  e.X = 10, e.Y = 20, e.Dx = 1, e.Dy = 0, e.Str = std::move(str);
  e.Font = FontF();
  return e;
}
TJwwEntPoint& AddPoint(double x, double y, TJwwEntHead h = Head()) {
  auto& e = JwwNewEntity(Jww.Points, Jww.PointCount, JwwKindPoint);
  e.Head = h, e.X = x, e.Y = y;
  return e;
}
TJwwEntPointEx& AddPointEx(TJwwEntHead h = Head()) {
  auto& e = JwwNewEntity(Jww.PointExs, Jww.PointExCount, JwwKindPointEx);
  // Two of these values are not written as stored: the expected record is "pt 3 4 1 2 -3", so
  // Factor 0 comes out as 1 and Code 15 as -3.
  e.Head = h, e.X = 3, e.Y = 4, e.Factor = 0, e.Param = 2, e.Code = 15;
  return e;
}
// A dimension has three heads, and the writer takes different attributes from each of them.
// Separate parameters let a test give them values that cannot be confused.
TJwwEntDim& AddDim(TJwwEntHead outer = Head(), TJwwEntHead line = Head(),
                   TJwwEntHead text = Head(0, 0, 2)) {
  auto& e = JwwNewEntity(Jww.Dims, Jww.DimCount, JwwKindDim);
  e.Head = outer;
  // The line from (0,0) to (3,4) has length 5. As the text stays empty, the writer puts the
  // measured length in its place, which is the "5" in the expected lists.
  e.Line.Head = line, e.Line.X1 = 0, e.Line.Y1 = 0, e.Line.X2 = 3, e.Line.Y2 = 4;
  TJwwEntText& t = e.Text;
  t.Head = text, t.Kind = 2, t.Cn = 0, t.W = 2.5, t.H = 2.5, t.D = 0, t.Font = FontF();
  t.X = 1, t.Y = 2, t.Dx = 1, t.Dy = 0;
  t.Str.clear();
  return e;
}
// A block insert produces no record of its own, but it counts as an entity for the progress and
// ends an open polyline bracket.
void AddBlk() {
  auto& e = JwwNewEntity(Jww.Blks, Jww.BlkCount, JwwKindBlk);
  e.X = 1, e.Y = 1, e.Name = "B";
}
// lcEx matters only when the colour is 10; with any other colour it does not reach the output.
TJwwEntSl2& AddSl2(TJwwEntHead h = Head(), int32_t lcEx = 0) {
  auto& e = JwwNewEntity(Jww.Sl2s, Jww.Sl2Count, JwwKindSl2);
  e.Head = h, e.LcEx = lcEx, e.X1 = 0, e.Y1 = 0, e.X2 = 5, e.Y2 = 0;
  return e;
}
TJwwEntSl3& AddSl3(TJwwEntHead h = Head(), int32_t lcEx = 0) {
  auto& e = JwwNewEntity(Jww.Sl3s, Jww.Sl3Count, JwwKindSl3);
  e.Head = h, e.LcEx = lcEx, e.X1 = 0, e.Y1 = 0, e.X2 = 1, e.Y2 = 0, e.X3 = 0, e.Y3 = 1;
  return e;
}
TJwwEntSl4& AddSl4(TJwwEntHead h = Head(), int32_t lcEx = 0) {
  auto& e = JwwNewEntity(Jww.Sl4s, Jww.Sl4Count, JwwKindSl4);
  e.Head = h, e.LcEx = lcEx;
  e.X1 = 0, e.Y1 = 0, e.X2 = 1, e.Y2 = 0, e.X3 = 1, e.Y3 = 1, e.X4 = 0, e.Y4 = 1;
  return e;
}
// Fills the fields that the four centred kinds share. The last value of the record differs by
// kind, Code for sc and se, R2 for so and sg, so each caller sets it through the returned
// reference.
template <class T>
T& AddCentred(JwwTable<T>& table, int32_t& count, int32_t kind, TJwwEntHead h, int32_t lcEx) {
  auto& e = JwwNewEntity(table, count, kind);
  e.Head = h, e.LcEx = lcEx, e.X = 1, e.Y = 2, e.R = 10, e.Flat = 1, e.V5 = 5, e.V6 = 6, e.V7 = 7;
  return e;
}
void AddSc(TJwwEntHead h = Head(), int32_t lcEx = 0) {
  AddCentred(Jww.Scs, Jww.ScCount, JwwKindSc, h, lcEx).Code = 100;
}
void AddSe(TJwwEntHead h = Head(), int32_t lcEx = 0) {
  AddCentred(Jww.Ses, Jww.SeCount, JwwKindSe, h, lcEx).Code = 0;
}
void AddSo(TJwwEntHead h = Head(), int32_t lcEx = 0) {
  AddCentred(Jww.Sos, Jww.SoCount, JwwKindSo, h, lcEx).R2 = 5;
}
void AddSg(TJwwEntHead h = Head(), int32_t lcEx = 0) {
  AddCentred(Jww.Sgs, Jww.SgCount, JwwKindSg, h, lcEx).R2 = 5;
}

// The order counts. JwwInit sets the default layer and group back to 0, so they are assigned after
// it. It also keeps the last four unset flags from earlier use; JwwResetAttr sets those too, and
// without it one test's output could depend on the test before.
void Fresh(int32_t defLg = 0, int32_t defLy = 0) {
  JwwInit();
  Jww.DefLg = defLg;
  Jww.DefLy = defLy;
  JwwResetAttr();
}

// -1 leaves the attribute to each entity. The two null pointers run the write without progress
// texts and without an Escape query.
void WriteAll(int32_t ovLg = -1, int32_t ovLy = -1, int32_t ovLc = -1, int32_t ovLt = -1,
              int32_t ovLw = -1, int32_t ovTextLc = -1, int32_t ovCc = -1, int32_t ovLcEx = 0) {
  JwwWriteAll(ovLg, ovLy, ovLc, ovLt, ovLw, ovTextLc, ovCc, ovLcEx, nullptr, nullptr);
}

// What the first plain line, circle or arc after Fresh writes before its own record when its head
// is Head().
const Lines kPen = {"lg0", "ly0", "lc1", "lt1", "lw0"};
const std::string kFont = "cn\"$F";

TEST(StoreWriter, LineThenCircle) {
  // The defaults equal the layer and group of both entities, so no closing records follow. The
  // circle differs from the line in colour alone and adds just "lc3".
  Fresh(0, 1);
  AddLine(0, 0, 0, 100, 50, Head(0, 1, 2));
  AddCircle(10, 20, 5, Head(0, 1, 3));
  WriteAll();
  EXPECT_EQ(Entries(),
            (Lines{"lg0", "ly1", "lc2", "lt1", "lw0", "0 0 100 50", "lc3", "ci 10 20 5"}));
}

// Each kind's attribute records in their order, then its flags and record.
TEST(StoreWriter, RecordsOfEachKind) {
  // Flags 3 are bits 0 and 1, so "z1" and "z2" appear in each row that uses them, after the
  // attributes and before the record.
  const TJwwEntHead z = Head(0, 0, 1, 1, 0, 3);
  struct {
    const char* name;
    // Runs after Fresh has emptied the store for the row; entities added while the table is being
    // built would be lost.
    std::function<void()> add;
    // The 9s in the heads below sit in attributes that the kind does not write, so one that leaked
    // into the output would show. Where an entity's layer or group differs from the default 0,
    // closing records follow, as "lg0" and "ly0" do after the dimension.
    Lines want;
  } const rows[] = {
      {"line", [&] { AddLine(0, 0, 0, 1, 0, z); }, Cat({kPen, {"z1", "z2", "0 0 1 0"}})},
      {"circle", [&] { AddCircle(1, 2, 3, z); }, Cat({kPen, {"z1", "z2", "ci 1 2 3"}})},
      {"arc", [&] { AddArc(z); }, Cat({kPen, {"z1", "z2", "ci 1 2 3 0 90 1 0"}})},
      {"text",
       [&] { AddText("Hi", Head(0, 0, 2, 9, 9, 3)); },
       {"lg0", "ly0", "cn0 2.5 2.5 0 2", "cc0", kFont, "z1", "z2", "ch 10 20 1 0 \"", "Hi"}},
      {"point",
       [&] { AddPoint(1, 2, Head(0, 0, 4, 9, 6, 3)); },
       {"lg0", "ly0", "pn4", "lw6", "z1", "z2", "pt 1 2"}},
      {"five-value point",
       [&] { AddPointEx(Head(0, 0, 4, 9, 6, 3)); },
       {"lg0", "ly0", "pn4", "lw6", "z1", "z2", "pt 3 4 1 2 -3"}},
      // lg, ly and flags from the dimension's own head, lc, lt and lw from
      // its line, the text style from its value.
      {"dimension",
       [&] { AddDim(Head(1, 2, 9, 9, 9, 3), Head(5, 5, 4, 3, 2, 0), Head(6, 6, 7, 8, 8, 0)); },
       {"lg1", "ly2", "lc4", "lt3", "lw2", "cn0 2.5 2.5 0 7", "cc0", kFont, "z1", "z2", "msg",
        "0 0 3 4", "cs 1 2 1 0 \"", "5", "lg0", "ly0"}},
      {"two-corner solid",
       [&] { AddSl2(Head(0, 0, 3, 9, 4, 3)); },
       {"lg0", "ly0", "lc3", "lw4", "z1", "z2", "sl 0 0 5 0"}},
      {"three-corner solid",
       [&] { AddSl3(Head(0, 0, 3, 9, 4, 3)); },
       {"lg0", "ly0", "lc3", "z1", "z2", "sl 0 0 1 0 0 1"}},
      {"four-corner solid",
       [&] { AddSl4(Head(0, 0, 3, 9, 4, 3)); },
       {"lg0", "ly0", "lc3", "z1", "z2", "sl 0 0 1 0 1 1 0 1"}},
      {"sc",
       [&] { AddSc(Head(0, 0, 3, 9, 4, 3)); },
       {"lg0", "ly0", "lc3", "z1", "z2", "sc 1 2 10 1 5 6 7 100"}},
      {"se",
       [&] { AddSe(Head(0, 0, 3, 9, 4, 3)); },
       {"lg0", "ly0", "lc3", "lw4", "z1", "z2", "se 1 2 10 1 5 6 7 0"}},
      {"so",
       [&] { AddSo(Head(0, 0, 3, 9, 4, 3)); },
       {"lg0", "ly0", "lc3", "z1", "z2", "so 1 2 10 1 5 6 7 5"}},
      {"sg",
       [&] { AddSg(Head(0, 0, 10, 9, 4, 3), 255); },
       {"lg0", "ly0", "lc10 255", "z1", "z2", "sg 1 2 10 1 5 6 7 5"}},
      {"block insert", [&] { AddBlk(); }, {"lg0", "ly0"}},
  };
  for (const auto& r : rows) {
    Fresh();
    r.add();
    WriteAll();
    EXPECT_EQ(Entries(), r.want) << r.name;
  }
}

TEST(StoreWriter, OnlyChangedAttributesBetweenEntities) {
  Fresh(0, 1);
  AddLine(0, 0, 0, 1, 0, Head(0, 1, 2));
  // Same pen as the line before, so only the coordinates are written.
  AddLine(0, 0, 0, 2, 0, Head(0, 1, 2));
  AddLine(0, 0, 0, 3, 0, Head(0, 2, 2, 3));
  // Only the group changes here, yet "ly2" is written again after "lg4": a new group makes the
  // layer count as not yet written.
  AddCircle(0, 0, 1, Head(4, 2, 2, 3));
  AddText("T");
  // Style, cc and font all match the text before, which leaves the "ch" record and the string. The
  // closing then needs only "ly1", since group 0 is already current.
  AddText("U");
  WriteAll();
  EXPECT_EQ(Entries(), (Lines{"lg0",
                              "ly1",
                              "lc2",
                              "lt1",
                              "lw0",
                              "0 0 1 0",
                              "0 0 2 0",
                              "ly2",
                              "lt3",
                              "0 0 3 0",
                              "lg4",
                              "ly2",
                              "ci 0 0 1",
                              "lg0",
                              "ly0",
                              "cn0 2.5 2.5 0 2",
                              "cc0",
                              kFont,
                              "ch 10 20 1 0 \"",
                              "T",
                              "ch 10 20 1 0 \"",
                              "U",
                              "ly1"}));
}

// Degenerate entities leave their attribute and flag records behind.
TEST(StoreWriter, DegenerateEntitiesKeepTheirAttributes) {
  Fresh(0, 1);
  AddCircle(0, 0, 1, Head(0, 1));
  // Radius 0 gives no "ci" record, but the layer change and flag 4, "z3", are still written.
  AddCircle(0, 0, 0, Head(0, 2, 1, 1, 0, 4));
  // This text gives no "ch" record, only its style, cc and font. Its colour 5 goes into the "cn0"
  // record and leaves the pen colour alone.
  AddText(" \x81\x40", Head(0, 2, 5));
  // Moving the second corner onto the first makes the solid degenerate. Its "lc6" stays in the
  // list and becomes the current colour.
  AddSl3(Head(0, 2, 6)).X2 = 0;
  TJwwEntDim& dim = AddDim();
  // With both ends at (0,0) no "msg" group is written. The attributes are compared as usual: "ly0"
  // and "lc1" differ from the entities before, and "cn0 2.5 2.5 0 2" appears because the last text
  // colour was 5, while cc and font are unchanged.
  dim.Line.X2 = 0;
  dim.Line.Y2 = 0;
  WriteAll();
  EXPECT_EQ(Entries(),
            Cat({{"lg0", "ly1", "lc1", "lt1", "lw0", "ci 0 0 1", "ly2", "z3"},
                 {"cn0 2.5 2.5 0 5", "cc0", kFont, "lc6", "ly0", "lc1", "cn0 2.5 2.5 0 2"},
                 {"ly1"}}));
}

TEST(StoreWriter, PolylineBrackets) {
  // Read order as a string: digits are lines of that polyline, 'c' a
  // circle, 'b' a block insert, 'z' a zero-length line of polyline 1.
  struct {
    const char* order;
    Lines want;
  } const rows[] = {
      {"4", {"pl", "L0", "#"}},
      {"33c3", {"pl", "L0", "L1", "#", "C", "pl", "L3", "#"}},
      {"505", {"pl", "L0", "#", "L1", "pl", "L2", "#"}},
      {"12", {"pl", "L0", "#", "pl", "L1", "#"}},
      {"1z1", {"pl", "L0", "L2", "#"}},
      {"zz", {"pl", "#"}},
      {"1b1", {"pl", "L0", "#", "pl", "L2", "#"}},
      {"c11", {"C", "pl", "L1", "L2", "#"}},
      {"00", {"L0", "L1"}},
  };
  for (const auto& r : rows) {
    Fresh();
    const std::string order = r.order;
    for (std::size_t k = 0; k < order.size(); ++k) {
      // Starting at 1 keeps each ordinary line longer than zero and makes its end point tell its
      // position.
      const double x = static_cast<double>(k) + 1;
      const char c = order[k];
      if (c == 'c') {
        AddCircle(x, 0, 1);
      } else if (c == 'b') {
        AddBlk();
      } else if (c == 'z') {
        AddLine(1, x, 0, x, 0);
      } else {
        AddLine(c - '0', 0, 0, x, 0);
      }
    }
    WriteAll();
    // Name the records by position so the table stays readable.
    Lines got;
    for (const std::string& e : Entries()) {
      // The pen records are dropped because these rows check only where the brackets fall.
      if (e == "lg0" || e == "ly0" || e == "lc1" || e == "lt1" || e == "lw0") continue;
      if (e.rfind("ci ", 0) == 0) {
        got.push_back("C");
      } else if (e.rfind("0 0 ", 0) == 0) {
        // For "0 0 3 0" the rest after four characters is "3 0"; stoi stops at the space and gives
        // 3, and minus 1 that is position 2, hence "L2".
        got.push_back("L" + std::to_string(std::stoi(e.substr(4)) - 1));
      } else {
        got.push_back(e);
      }
    }
    EXPECT_EQ(got, r.want) << r.order;
  }
}

// The first line's changed attributes come before its "pl", its flags after.
TEST(StoreWriter, BracketSitsBetweenAttributesAndFlags) {
  Fresh();
  AddLine(0, 0, 0, 1, 0);
  // The colour is the only attribute that differs from the line before, so "lc3" stands alone in
  // front of "pl".
  AddLine(7, 0, 0, 2, 0, Head(0, 0, 3, 1, 0, 1));
  AddLine(7, 0, 0, 3, 0, Head(0, 0, 3, 1, 0, 2));
  WriteAll();
  EXPECT_EQ(Entries(),
            Cat({kPen, {"0 0 1 0", "lc3", "pl", "z1", "0 0 2 0", "z2", "0 0 3 0", "#"}}));
}

TEST(StoreWriter, Overrides) {
  struct {
    const char* name;
    std::function<void()> build;
    // A row may write twice. The second write appends to the same list and keeps the attributes
    // already emitted, so its part of the expected list holds only what changed since the first.
    std::function<void()> write;
    Lines want;
  } const rows[] = {
      {"a layer group outside 0 to 15 keeps each entity's",
       [] {
         AddLine(0, 0, 0, 1, 0, Head(3));
         AddLine(0, 0, 0, 2, 0, Head(5));
       },
       [] {
         WriteAll(16);
         WriteAll(-2);
       },
       Cat({{"lg3", "ly0", "lc1", "lt1", "lw0", "0 0 1 0", "lg5", "ly0", "0 0 2 0", "lg0", "ly0"},
            {"lg3", "ly0", "0 0 1 0", "lg5", "ly0", "0 0 2 0", "lg0", "ly0"}})},
      {"layer group 0 for all",
       [] {
         // The defaults are set after Fresh here and take effect in the closing records: the lines
         // are written in group 0, and "lg2" then brings "ly1" with it.
         Jww.DefLg = 2;
         Jww.DefLy = 1;
         AddLine(0, 0, 0, 1, 0, Head(3, 1));
       },
       [] {
         AddLine(0, 0, 0, 2, 0, Head(5, 1));
         WriteAll(0);
       },
       {"lg0", "ly1", "lc1", "lt1", "lw0", "0 0 1 0", "0 0 2 0", "lg2", "ly1"}},
      {"layer 15 for all, 16 keeps",
       [] {
         // Layer 15 is written as one hexadecimal digit, "lyF". 16 is out of range and acts like
         // -1, so the second write shows the layers 3 and 4 of the lines themselves.
         AddLine(0, 0, 0, 1, 0, Head(0, 3));
         AddLine(0, 0, 0, 2, 0, Head(0, 4));
       },
       [] {
         WriteAll(-1, 15);
         WriteAll(-1, 16);
       },
       Cat({{"lg0", "lyF", "lc1", "lt1", "lw0", "0 0 1 0", "0 0 2 0", "ly0"},
            {"ly3", "0 0 1 0", "ly4", "0 0 2 0", "ly0"}})},
      {"colour 10: the extended value for solids, bare lc10 and pn10 for the rest",
       [] {
         AddLine(0, 0, 0, 1, 0, Head(0, 0, 2));
         AddPoint(1, 2);
         AddSl2(Head(0, 0, 3), 7);
         // After "lc10 255" from the solid, a circle that needs only the bare colour 10 writes no
         // colour again, and the next solid finds the same extended value still current.
         AddCircle(0, 0, 1);
         AddSl3();
         AddDim();
       },
       [] { WriteAll(-1, -1, 10, -1, -1, -1, -1, 255); },
       {"lg0", "ly0", "lc10", "lt1", "lw0", "0 0 1 0", "pn10", "pt 1 2", "lc10 255", "sl 0 0 5 0",
        "ci 0 0 1", "sl 0 0 1 0 0 1", "cn0 2.5 2.5 0 2", "cc0", kFont, "msg", "0 0 3 4",
        "cs 1 2 1 0 \"", "5"}},
      {"another colour: solids of colour 10 too, the extended value unused",
       [] {
         // The override replaces colour 10 together with its extended value 99, so a plain "lc4"
         // is expected.
         AddSl3(Head(0, 0, 10), 99);
         AddPoint(1, 2, Head(0, 0, 6));
       },
       [] { WriteAll(-1, -1, 4, -1, -1, -1, -1, 255); },
       {"lg0", "ly0", "lc4", "sl 0 0 1 0 0 1", "pn4", "lw0", "pt 1 2"}},
      {"own colour 10 of a solid is its extended colour",
       [] {
         AddSl3(Head(0, 0, 10), 77);
         // Same extended colour as the solid before, so nothing is repeated. The next entity
         // differs only in the 78, and that is enough for a new "lc10 78".
         AddSc(Head(0, 0, 10), 77);
         AddSo(Head(0, 0, 10), 78);
       },
       [] { WriteAll(-1, -1, -1, -1, -1, -1, -1, 255); },
       {"lg0", "ly0", "lc10 77", "sl 0 0 1 0 0 1", "sc 1 2 10 1 5 6 7 100", "lc10 78",
        "so 1 2 10 1 5 6 7 5"}},
      {"line type only for lines, circles, arcs and dimensions",
       [] {
         // The kinds that ignore the line type come first. "lt3" must therefore wait for the line,
         // which shows that none of them wrote it.
         AddPoint(1, 2);
         AddSl2();
         AddText("T");
         AddLine(0, 0, 0, 1, 0);
         AddArc();
         AddDim();
       },
       [] { WriteAll(-1, -1, -1, 3); },
       {"lg0", "ly0", "pn1", "lw0", "pt 1 2", "lc1", "sl 0 0 5 0", "cn0 2.5 2.5 0 2", "cc0", kFont,
        "ch 10 20 1 0 \"", "T", "lt3", "0 0 1 0", "ci 1 2 3 0 90 1 0", "msg", "0 0 3 4",
        "cs 1 2 1 0 \"", "5"}},
      {"width not for three- and four-corner solids, sc, so, sg and texts",
       [] {
         AddSl3();
         AddSl4();
         AddSc();
         AddSo();
         AddSg();
         AddText("T");
         // The first entity here that takes a width, so "lw7" appears at this point. The line
         // after it has its own width 5, but the override makes it 7 too and nothing is repeated.
         AddSe();
         AddLine(0, 0, 0, 1, 0, Head(0, 0, 1, 1, 5));
       },
       [] { WriteAll(-1, -1, -1, -1, 7); },
       {"lg0", "ly0", "lc1", "sl 0 0 1 0 0 1", "sl 0 0 1 0 1 1 0 1", "sc 1 2 10 1 5 6 7 100",
        "so 1 2 10 1 5 6 7 5", "sg 1 2 10 1 5 6 7 5", "cn0 2.5 2.5 0 2", "cc0", kFont,
        "ch 10 20 1 0 \"", "T", "lw7", "se 1 2 10 1 5 6 7 0", "lt1", "0 0 1 0"}},
      {"a width out of range is 0",
       [] { AddLine(0, 0, 0, 1, 0, Head(0, 0, 1, 1, 5)); },
       [] { WriteAll(-1, -1, -1, -1, 40000); },
       {"lg0", "ly0", "lc1", "lt1", "lw0", "0 0 1 0"}},
      {"text colour: the free style with each text's own size",
       [] {
         // The override turns preset 3 into the free style "cn0 2.5 2.5 0 3", with the text's own
         // size and the forced colour. The preset 4 text then gives the same record, so none is
         // written for it.
         AddText("A").Cn = 3;
         AddText("B").Cn = 4;
         // A different width needs a new "cn0" record even though the colour is forced. The
         // dimension's text has the same width and reuses it.
         AddText("C").W = 4;
         AddDim().Text.W = 4;
       },
       [] { WriteAll(-1, -1, -1, -1, -1, 3); },
       {"lg0", "ly0", "cn0 2.5 2.5 0 3", "cc0", kFont, "ch 10 20 1 0 \"", "A", "ch 10 20 1 0 \"",
        "B", "cn0 4 2.5 0 3", "ch 10 20 1 0 \"", "C", "lc1", "lt1", "lw0", "msg", "0 0 3 4",
        "cs 1 2 1 0 \"", "5"}},
      {"cc forced, and normalised",
       [] {
         AddText("A").Cc = 2;
         AddDim().Text.Cc = 2;
       },
       [] {
         WriteAll(-1, -1, -1, -1, -1, -1, 5);
         // 9 is not a valid value and becomes 0, which still overrides the stored 2. Only "cc0"
         // precedes the first text of this write, because the other attributes carry over from the
         // write before.
         WriteAll(-1, -1, -1, -1, -1, -1, 9);
       },
       {"lg0",
        "ly0",
        "cn0 2.5 2.5 0 2",
        "cc5",
        kFont,
        "ch 10 20 1 0 \"",
        "A",
        "lc1",
        "lt1",
        "lw0",
        "msg",
        "0 0 3 4",
        "cs 1 2 1 0 \"",
        "5",
        "cc0",
        "ch 10 20 1 0 \"",
        "A",
        "msg",
        "0 0 3 4",
        "cs 1 2 1 0 \"",
        "5"}},
  };
  for (const auto& r : rows) {
    Fresh();
    r.build();
    r.write();
    EXPECT_EQ(Entries(), r.want) << r.name;
  }
}

TEST(StoreWriter, OwnTextStyleAndCc) {
  Fresh();
  AddText("A").Cn = 3;
  AddText("B", Head(0, 0, 5)).Cn = 3;  // a preset ignores colour and size
  // Back to the free style, so the size and colour are written now. The cc record follows the
  // style, and the font is unchanged.
  AddText("C").Cc = 4;
  AddText("D").Font = std::string(1, 'G');
  WriteAll();
  EXPECT_EQ(Entries(), (Lines{"lg0", "ly0", "cn3", "cc0", kFont, "ch 10 20 1 0 \"", "A",
                              "ch 10 20 1 0 \"", "B", "cn0 2.5 2.5 0 2", "cc4", "ch 10 20 1 0 \"",
                              "C", "cc0", "cn\"$G", "ch 10 20 1 0 \"", "D"}));
}

class RecordingProgress final : public TJwwProgress {
 public:
  // The view need not outlive the call, so the text is copied into the list.
  void SetText(std::string_view text) override { texts.emplace_back(text); }
  Lines texts;
};

// Escape is down from the n-th query on (1-based); 0 = never.
class ScriptedKeys final : public TJwwKeys {
 public:
  explicit ScriptedKeys(int downFrom) : downFrom_(downFrom) {}
  bool EscapeDown() override {
    ++queries;
    // The count is raised before the test, so a downFrom_ of 2 answers false once and true from
    // then on, like a key that stays pressed.
    return downFrom_ != 0 && queries >= downFrom_;
  }
  int queries = 0;

 private:
  int downFrom_;
};

// Builds the progress text as the writer gives it, in UTF-8 bytes. done counts from 1, so the
// first report reads 1 and not 0.
std::string ProgressText(int done, int total) {
  return "\xE5\x87\xA6\xE7\x90\x86\xE4\xB8\xAD(ESC:\xE4\xB8\xAD\xE6\x96\xAD)\xEF\xBC\x9A" +
         std::to_string(done) + "\xEF\xBC\x8F" + std::to_string(total);
}

TEST(StoreWriter, ProgressEveryHundredEntities) {
  struct {
    int count;
    // A report comes at entity 1 and at each hundredth after it: 250 entities give 1, 101 and 201.
    // The last entity gets no report of its own, so 100 entities give just one.
    Lines want;
  } const rows[] = {
      {0, {}},
      {1, {ProgressText(1, 1)}},
      {100, {ProgressText(1, 100)}},
      {101, {ProgressText(1, 101), ProgressText(101, 101)}},
      {250, {ProgressText(1, 250), ProgressText(101, 250), ProgressText(201, 250)}},
  };
  for (const auto& r : rows) {
    Fresh();
    for (int k = 0; k < r.count; ++k) AddPoint(k, 0);
    RecordingProgress progress;
    ScriptedKeys keys(0);
    JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, &progress, &keys);
    EXPECT_EQ(progress.texts, r.want) << r.count;
    // Escape is queried exactly as often as a text is set, so a stop can take up to 100 entities
    // to be noticed.
    EXPECT_EQ(keys.queries, static_cast<int>(r.want.size())) << r.count;
    // Points write four attribute records, "lg", "ly", "pn" and "lw", and then one record each;
    // the closing layers match and add nothing. An empty store still gives the two forced closing
    // records.
    EXPECT_EQ(JwwOutCount(), r.count == 0 ? 2 : 4 + r.count) << r.count;
  }
  // Checks the helper itself against a fixed text. The literal is split before the 1 because a hex
  // escape takes in every hex digit that follows it.
  EXPECT_EQ(ProgressText(1, 250),
            "\xE5\x87\xA6\xE7\x90\x86\xE4\xB8\xAD(ESC:\xE4\xB8\xAD\xE6\x96\xAD)"
            "\xEF\xBC\x9A"
            "1\xEF\xBC\x8F"
            "250");
}

TEST(StoreWriter, EscapeEmptiesTheListButKeepsTheClosingLayers) {
  struct {
    const char* name;
    int downFrom;
    int32_t defLy;
    Lines want;
  } const rows[] = {
      // Down at the start: what the caller appended goes too, and the
      // closing records are forced since nothing was emitted yet.
      {"at the start", 1, 0, {"lg2", "ly0"}},
      // Down at entity 100: the list goes; the closing layer differs from
      // the last one emitted, the group does not.
      {"at entity 100", 2, 0, {"ly0"}},
      {"at entity 100, same layer", 2, 3, {}},
      {"never", 0, 3, {}},
  };
  for (const auto& r : rows) {
    Fresh(2, r.defLy);
    Jww.Bz = true;
    JwwOut("hd");
    // The first 120 lines form one polyline, so a stop at entity 100 falls inside an open bracket.
    // The expected lists for those rows show that no "#" is left behind.
    for (int k = 0; k < 150; ++k) AddLine(k < 120 ? 9 : 0, 0, 0, k + 1, 0, Head(2, 3));
    ScriptedKeys keys(r.downFrom);
    JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, nullptr, &keys);
    if (r.downFrom == 0) {
      const Lines got = Entries();
      // The parts add up to 159. No closing records are counted, because this row's default group
      // 2 and layer 3 are those of the lines.
      ASSERT_EQ(got.size(), 1 + 1 + 5 + 1 + 150 + 1u) << r.name;  // hd bz attrs pl lines #
      EXPECT_EQ(got.front(), "hd");
      EXPECT_EQ(got.back(), "0 0 150 0");
    } else {
      EXPECT_EQ(Entries(), r.want) << r.name;
    }
  }
}

// The operation emits the header's attributes and "hd" before the write;
// the cache carries over, so equal attributes are not repeated.
TEST(StoreWriter, AttributesEmittedByTheCallerCarryOver) {
  Fresh(0, 1);
  AddCircle(0, 0, 10, Head(0, 1, 2));
  AddLine(0, 1, 0, 10, 0, Head(0, 1, 2));
  JwwOutLg(0);
  JwwOutLy(1);
  JwwOutLc(2, 0);
  JwwOutLt(1, 0);
  JwwOutLw(0);
  // A record that is no attribute leaves the remembered attributes alone, so the circle after it
  // writes only its coordinates.
  JwwOut("hd");
  WriteAll();
  EXPECT_EQ(Entries(), (Lines{"lg0", "ly1", "lc2", "lt1", "lw0", "hd", "ci 0 0 10", "1 0 10 0"}));
}

TEST(StoreWriter, EmptyStoreAndBlocksOnly) {
  Fresh(1, 2);
  Jww.Bz = true;
  // "bz" stands first when Jww.Bz is set. With no entity written, the closing group and layer are
  // still unset and are therefore forced.
  WriteAll();
  EXPECT_EQ(Entries(), (Lines{"bz", "lg1", "ly2"}));

  Fresh(1, 2);
  AddBlk();
  AddBlk();
  // These two records are the whole expected output: they make the defaults current, so the
  // closing adds nothing.
  JwwOutLg(1);
  JwwOutLy(2);  // as the caller does before the write
  RecordingProgress progress;
  JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, &progress, nullptr);
  EXPECT_EQ(Entries(), (Lines{"lg1", "ly2"}));
  EXPECT_EQ(progress.texts.size(), 1u);
}

TEST(StoreWriter, MalformedReferencesAreSkipped) {
  Fresh();
  AddLine(0, 0, 0, 1, 0);
  // Kinds below and above the valid range, and a block insert with index 0 while the block table
  // is empty.
  for (int32_t kind : {0, -1, 16, int32_t{JwwKindBlk}}) JwwAddRef(kind, 0);
  for (int32_t kind = JwwKindLine; kind <= JwwKindSg; ++kind) {
    // One index below and one beyond the end of each table. No table holds more than two records
    // here, so 5 is out of range for all of them.
    JwwAddRef(kind, -1);
    JwwAddRef(kind, 5);
  }
  AddLine(1, 0, 0, 2, 0);
  JwwAddRef(JwwKindLine, 99);  // a bracket looks ahead at a reference it must not follow
  WriteAll();
  EXPECT_EQ(Entries(), Cat({kPen, {"0 0 1 0", "pl", "0 0 2 0", "#"}}));
}

// The store writer's shortcuts (a line, circle or arc with the pen of the
// entity before skips its attribute calls; no flag call without flags)
// against the general path: each entity through its own per-kind writer,
// all attribute calls made. Random stores of every kind, pens from a few
// values so that runs repeat, polyline groups, flags, malformed references,
// with and without overrides.
TEST(StoreWriter, ShortcutsWriteWhatThePerKindWritersWrite) {
  // The fixed seed makes a run repeatable. The order in which a call's arguments are evaluated is
  // up to the compiler, so the stores can differ between compilers; that does no harm, because
  // both passes below read the same store.
  std::mt19937 rng(5150);
  auto pick = [&](int n) { return static_cast<int32_t>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 60; ++round) {
    Fresh(pick(3), pick(3));
    Jww.Bz = round % 5 == 0;
    int32_t pl = 0;
    for (int k = 0; k < 300; ++k) {
      // One entity in four draws flags, from 0 to 31. The small ranges of the pen values make
      // equal neighbours frequent, which is what the shortcuts need.
      const TJwwEntHead h =
          Head(pick(2), pick(2), 1 + pick(3), 1 + pick(2), pick(2), pick(4) == 0 ? pick(32) : 0);
      const double v = pick(7) - 3;
      // The kinds made here must have a case in the second pass below; an entity written by
      // JwwWriteAll but not replayed there makes the lists differ.
      switch (pick(14)) {
        case 0:
        case 1:
        case 2:
        case 3:
          // The number changes for about one line in three and otherwise carries on, so brackets
          // of several lines form, also across other entities.
          if (pick(3) == 0) pl = pick(4);
          AddLine(pl, v, 1, 2, v * v, h);
          break;
        case 4:
          AddCircle(v, 1, 1 + pick(3), h);
          break;
        case 5:
          AddArc(h);
          break;
        case 6: {
          auto& t = AddText("T" + std::to_string(k % 3), h);
          t.Cn = pick(3) == 0 ? 0 : 1 + pick(3), t.Cc = pick(2), t.W = 1 + pick(2);
          break;
        }
        case 7:
          AddPoint(v, 2, h);
          break;
        case 8:
          AddPointEx(h);
          break;
        case 9:
          AddDim(h, Head(pick(2), 0, 1 + pick(2)));
          break;
        case 10:
          // About half of these solids get colour 10, with few extended values, so that bare,
          // extended and plain colours follow one another.
          AddSl2(Head(pick(2), pick(2), pick(2) == 0 ? 10 : 1 + pick(3)), pick(3));
          break;
        case 11:
          AddSl4(h, pick(3));
          break;
        case 12:
          AddSc(h, pick(2));
          break;
        default:
          if (pick(2) == 0) {
            AddBlk();
          } else {
            JwwAddRef(JwwKindLine, 5000);  // no such line
          }
          break;
      }
    }
    const bool over = round % 3 == 0;
    // The order is that of WriteAll: group, layer, colour, line type, width, text colour, cc and
    // extended colour. Each third round overrides four of them; in the other rounds the first
    // seven are all -1.
    const int32_t ov[8] = {over ? pick(2) : -1, -1, over ? 1 + pick(3) : -1, -1,
                           over ? pick(2) : -1, -1, over ? pick(2) : -1,     pick(2)};

    // Both passes must begin alike: an empty list and every attribute unset. The entities stay as
    // they are, so the second pass reads the same store.
    JwwClearOut();
    JwwResetAttr();
    WriteAll(ov[0], ov[1], ov[2], ov[3], ov[4], ov[5], ov[6], ov[7]);
    const Lines shortcut = Entries();

    JwwClearOut();
    JwwResetAttr();
    // The per-kind writers know nothing of the start and end of a write, so "bz" here and the
    // closing layers after the loop are added by hand.
    if (Jww.Bz) JwwOut("bz");
    int32_t open = 0;
    for (int32_t i = 0; i < Jww.RefCount; ++i) {
      const TJwwEntRef r = Jww.Refs[i];
      const int32_t x = r.Index;
      switch (r.Kind) {
        case JwwKindLine:
          // The position i goes in as well as the index, because the writer looks at the
          // references that follow to decide whether the bracket ends. The loop writes no "pl" or
          // "#" itself. An index of 5000 gets here too and must produce nothing.
          JwwWriteLine(x, i, open, ov[0], ov[1], ov[2], ov[3], ov[4]);
          break;
        case JwwKindCircle:
          JwwWriteCircle(x, ov[0], ov[1], ov[2], ov[3], ov[4]);
          break;
        case JwwKindArc:
          JwwWriteArc(x, ov[0], ov[1], ov[2], ov[3], ov[4]);
          break;
        case JwwKindText:
          JwwWriteText(x, ov[0], ov[1], ov[5], ov[6]);
          break;
        case JwwKindPoint:
          JwwWritePoint(x, ov[0], ov[1], ov[2], ov[4]);
          break;
        case JwwKindPointEx:
          JwwWritePointEx(x, ov[0], ov[1], ov[2], ov[4]);
          break;
        case JwwKindDim:
          JwwWriteDim(x, ov[0], ov[1], ov[2], ov[3], ov[4], ov[5], ov[6]);
          break;
        case JwwKindSl2:
          // The extended colour comes before the width in this call, so ov[7] stands ahead of
          // ov[4].
          JwwWriteSl2(x, ov[0], ov[1], ov[2], ov[7], ov[4]);
          break;
        case JwwKindSl4:
          JwwWriteSl4(x, ov[0], ov[1], ov[2], ov[7]);
          break;
        case JwwKindSc:
          JwwWriteSc(x, ov[0], ov[1], ov[2], ov[7]);
          break;
        default:
          break;
      }
    }
    JwwOutLg(Jww.DefLg);
    JwwOutLy(Jww.DefLy);
    // Stops at the first round that differs; the number tells which store to rebuild from the
    // seed.
    ASSERT_EQ(shortcut, Entries()) << "round " << round;
  }
}

}  // namespace
