// The angle of a direction and the cosine and sine of that angle, in the
// wide type without the C library: an octant reduction, a table of
// atan(k / 64) and a short series for the angle; for the turn, the same
// octant and table entry, the table's cosine and sine of atan(k / 64) and
// short series for the small rest. The results are within kWideAtanError
// and kWideTurnError of the true values; they are not the library's bits,
// so a caller uses them only where it can show that its own result,
// rounded to double, does not depend on the difference (the segment rule's
// crossings do so, and take the library's values wherever they cannot).
#pragma once

#include <cmath>

#include "geom/MyFunc.h"

// A bound on |WideAtan2(y, x) - atan2(y, x)| relative to the result:
// 2^-61, eight units of 2^-64 (see the analysis below: about 6).
inline constexpr JwwWide kWideAtanError = 0x1p-61L;

namespace wide_trig {

// atan(k / 64) for k = 0 .. 64 as the wide value nearest it and the wide
// value nearest the rest (a 128-bit pair), from a reference of 400 bits.
inline constexpr JwwWide kAtanTable[65][2] = {
    {0x0p+0L, 0x0p+0L},
    {0xfffaaadddb94d5bcp-70L, -0xc39d4dff5044fdbfp-137L},
    {0xffeaaddd4bb12542p-69L, 0xef3aeedbb518c427p-134L},
    {0xbfdc0c2186d14fcfp-68L, 0x8838435877d5bb1cp-134L},
    {0xffaaddb967ef4e37p-68L, -0xd361b48fc747cabbp-134L},
    {0x9facf873e2aceb59p-67L, -0xcc75e881ee326413p-132L},
    {0xbf70c13017887461p-67L, -0xd953030f660f9313p-132L},
    {0xdf1cf5f3783e1befp-67L, 0xe3ca681661cbb3ddp-132L},
    {0xfeadd4d5617b6e33p-67L, -0xdda19d8305ddc422p-133L},
    {0x8f0fd7d821b93726p-66L, -0x85914dacf8bea0ccp-131L},
    {0x9eb77746331362c3p-66L, 0x8ec33a4a06c1fd0bp-131L},
    {0xae4c08f1f6134efbp-66L, -0x95658021e7a42cd8p-131L},
    {0xbdcbda5e72d81134p-66L, 0xf6169f103938e90fp-131L},
    {0xcd35474b643130e8p-66L, -0x9fe184bcb722298bp-131L},
    {0xdc86ba9493051023p-66L, -0x9de5a3e34aad0fd8p-134L},
    {0xebbeaef902b9b38dp-66L, -0xdcbab2e9a0850e31p-131L},
    {0xfadbafc96406eb15p-66L, 0xdb8f3debef442fcbp-131L},
    {0x84ee2cbec31b12c6p-65L, -0xdc6379a3cd50b175p-131L},
    {0x8c5fad185f8bc131p-65L, -0xd6e2dd3901df59ccp-131L},
    {0x93c1b902bf7a2df1p-65L, 0xc8b2480dfc288f49p-134L},
    {0x9b13b9b83f5e5e6ap-65L, -0xe9512d9cb6143360p-131L},
    {0xa25521b615784d45p-65L, 0x86f0ea931171b3c7p-130L},
    {0xa9856cca8e6a4edbp-65L, -0xcc901108104c2e7ep-130L},
    {0xb0a420184e7f0cb2p-65L, -0x95c55c47bfebe07bp-130L},
    {0xb7b0ca0f26f78474p-65L, -0xeab9bdba460376fap-130L},
    {0xbeab025b1d9fbad4p-65L, -0xdde8f536d97ddfb4p-130L},
    {0xc59269ca50d92b6ep-65L, -0xbd1722dc15ebae44p-130L},
    {0xcc66aa2a6b58c33dp-65L, -0x9b3b817ac49920f2p-131L},
    {0xd327761e611fe5b6p-65L, 0x84f92bd2003ce26dp-130L},
    {0xd9d488ed32e3635cp-65L, 0xc3d8e5282018d175p-131L},
    {0xe06da64a764f7c68p-65L, -0xe73849a619cd1ff1p-131L},
    {0xe6f29a19609a84bap-65L, 0xc16ef9c394db8591p-130L},
    {0xed63382b0dda7b45p-65L, 0xdfc88bd978751a07p-130L},
    {0xf3bf5bf8bad1a21dp-65L, -0xb08f9032f2a4180cp-130L},
    {0xfa06e85aa0a0be5cp-65L, 0xcda478fabb91d984p-130L},
    {0x801ce39e0d205c9ap-64L, -0xb252727564d8f4d3p-129L},
    {0x832bf4a6d9867e2ap-64L, 0x96d41396c34a2b82p-129L},
    {0x8630a2dada1ed066p-64L, -0xb05ec4abfb0d720ap-130L},
    {0x892aecdfde9547b5p-64L, 0x94478fc472b4afb9p-132L},
    {0x8c1ad445f3e09b8cp-64L, 0x873b0030c040b242p-129L},
    {0x8f005d5ef7f59f9bp-64L, 0xb906bc2ccb886e8fp-129L},
    {0x91db8f1664f350e2p-64L, 0x8727ce08937010ffp-131L},
    {0x94ac72c9847186f6p-64L, 0xc6279c9fbc5197c8p-131L},
    {0x97731420365e538cp-64L, -0xa85803cc1ca2929bp-129L},
    {0x9a2f80e671bdda20p-64L, 0x844df1c4409fe77ap-129L},
    {0x9ce1c8e6a0b8cdbap-64L, -0x8663b17e8b30ee3ap-132L},
    {0x9f89fdc4f4b7a1edp-64L, -0xe96db3761f1fc40cp-133L},
    {0xa22832dbcadaae09p-64L, -0xda02c7ef390a1e34p-129L},
    {0xa4bc7d1934f70924p-64L, 0xcd43f9522bed64f7p-131L},
    {0xa746f2ddb7602294p-64L, 0xcf6facde5ae9c032p-129L},
    {0xa9c7abdc4830f5c9p-64L, -0xdd2af694830d9814p-129L},
    {0xac3ec0fb997dd6a2p-64L, -0xb93b18b52a0ae218p-129L},
    {0xaeac4c38b4d8c080p-64L, 0xa392f179f2903850p-131L},
    {0xb110688aebdc6f6ap-64L, 0x87acaf1173ed4f6ap-129L},
    {0xb36b31c91f043691p-64L, 0xb20282e888c5f274p-129L},
    {0xb5bcc49059ecc4b0p-64L, -0xe186231438df0551p-133L},
    {0xb8053e2bc2319e74p-64L, -0xd3496ab7bd6eef0bp-130L},
    {0xba44bc7dd470782fp-64L, 0xca9859621285c70cp-129L},
    {0xbc7b5deae98af281p-64L, -0xafbb3fe45fc135c0p-130L},
    {0xbea94144fd049aacp-64L, 0x821e2f3aa94173e8p-131L},
    {0xc0ce85b8ac526641p-64L, -0xec453a7722da0bb6p-129L},
    {0xc2eb4abb661628b6p-64L, -0x9918037473c88c0ap-129L},
    {0xc4ffaffabf8fbd55p-64L, -0xe69785de86c3fbbdp-129L},
    {0xc70bd54ce602ee14p-64L, -0xc1558217b06a0e40p-131L},
    {0xc90fdaa22168c235p-64L, -0xece675d1fc8f8cbbp-130L},
};
// pi / 2, pi, 3 pi / 2 and 2 pi as such pairs.
inline constexpr JwwWide kHalfPiHi = 0xc90fdaa22168c235p-63L;
inline constexpr JwwWide kHalfPiLo = -0xece675d1fc8f8cbbp-129L;
inline constexpr JwwWide kPiHi = 0xc90fdaa22168c235p-62L, kPiLo = -0xece675d1fc8f8cbbp-128L;
inline constexpr JwwWide kThreeHalfPiHi = 0x96cbe3f9990e91a8p-61L;
inline constexpr JwwWide kThreeHalfPiLo = -0xd8d66c2ebeb5d4c6p-126L;
inline constexpr JwwWide kTwoPiHi = 0xc90fdaa22168c235p-61L, kTwoPiLo = -0xece675d1fc8f8cbbp-127L;

// cos(atan(k / 64)) = 64 / sqrt(4096 + k^2) and sin(atan(k / 64)) =
// k / sqrt(4096 + k^2) for k = 0 .. 64, each as a pair like the table
// above (the wide value nearest it and the wide value nearest the rest),
// from a reference of 400 bits: {cos hi, cos lo, sin hi, sin lo}.
inline constexpr JwwWide kCosSinTable[65][4] = {
    {0x8000000000000000p-63L, 0x0p+0L, 0x0p+0L, 0x0p+0L},
    {0xfff8005ffb0045fcp-64L, 0x81cde531921843e9p-131L, 0xfff8005ffb0045fcp-70L,
     0x81cde531921843e9p-137L},
    {0xffe005fec045f044p-64L, -0xc9ac9b8bb7ddf021p-129L, 0xffe005fec045f044p-69L,
     -0xc9ac9b8bb7ddf021p-134L},
    {0xffb81e51c9fe7b9ap-64L, -0xb3e2d2353b1fe004p-131L, 0xbfca16bd577edcb3p-68L,
     0xde45789604ea05ffp-133L},
    {0xff805fb045c1398bp-64L, -0xdbd29c1f4a88d572p-129L, 0xff805fb045c1398bp-68L,
     -0xdbd29c1f4a88d572p-133L},
    {0xff38e93071f40defp-64L, -0x8df2ce47957f7c5bp-129L, 0x9f8391be473888b5p-67L,
     0xce907e268520a48fp-133L},
    {0xfee1e277b3f22273p-64L, 0xa768a51b1661b4a5p-131L, 0xbf2969d9c6f599d6p-67L,
     0x9f639ef5143251dfp-132L},
    {0xfe7b7b7df6e54e94p-64L, -0xd57ea1c7f937d0e2p-131L, 0xdeac0c0e3808a4c1p-67L,
     0xd14c4c9c417bca4fp-132L},
    {0xfe05ec45078ec98bp-64L, -0x939bc4f1489443abp-130L, 0xfe05ec45078ec98bp-67L,
     -0x939bc4f1489443abp-133L},
    {0xfd817484c219ac82p-64L, 0xc9005b56bc8c8f86p-132L, 0x8e98d18aad2e7109p-66L,
     0x9c440cd83283c42fp-132L},
    {0xfcee5b4d03f325aap-64L, -0xe2eeba4b495a96a2p-129L, 0x9e14f9102277f78ap-66L,
     -0xdd5346f0dd89e250p-135L},
    {0xfc4cee9e6c1673ecp-64L, -0xa5b88d551b9c7e02p-130L, 0xad74e40cea4f6fb2p-66L,
     0x8e111ed57d04695fp-132L},
    {0xfb9d82fb07e9c92fp-64L, 0xac97d40562ffb4ebp-136L, 0xbcb6223c45ef56e3p-66L,
     0x8102e3be08147f8fp-131L},
    {0xfae072f01980b3aap-64L, -0xbf6ca48f5f29cf5fp-129L, 0xcbd65d6314b891fap-66L,
     -0xb7108b68faa3f0fbp-132L},
    {0xfa161e9a2dc433afp-64L, 0xac70a1e605b55227p-129L, 0xdad35ac6e80bad39p-66L,
     0xd6e28da944fea7e2p-131L},
    {0xf93eeb24bdaa94d2p-64L, 0xd58aff7fce4be20ep-129L, 0xe9aafc7271cfeb85p-66L,
     0x88324f87d16723eep-131L},
    {0xf85b42469578e146p-64L, 0xc5899914c888374dp-129L, 0xf85b42469578e146p-66L,
     0xc5899914c888374dp-131L},
    {0xf76b91bc383eeb7ap-64L, 0xfe8871ccbcceeefep-129L, 0x8371256bfde16d19p-65L,
     0x9ce1f1d31137bbdbp-132L},
    {0xf6704ac16cb5cea7p-64L, 0xe9e2571988a1e97ep-134L, 0x8a9f2a0ccd26443ep-65L,
     -0xdf1c2bc068c93b2ap-133L},
    {0xf569e18b13ca9ba9p-64L, -0xbe39b66674d2e27cp-129L, 0x91b6ddea93c04c6cp-65L,
     0xfc36eeccaa8b261bp-132L},
    {0xf458ccc258e5739dp-64L, 0xbd7075d48b001044p-129L, 0x98b77ff9778f6842p-65L,
     0xb66649a4d6e00a2bp-130L},
    {0xf33d850238ec9689p-64L, -0x9a7407c8f79bc89fp-129L, 0x9fa05f49755b42cap-65L,
     -0x955c251be27e3ba9p-130L},
    {0xf218845847a4d336p-64L, 0xc9b529c4645ec0b5p-129L, 0xa670dafcb1415135p-65L,
     0xcaac8cb70501247cp-130L},
    {0xf0ea45c983f10247p-64L, 0xe544e85b33b96488p-130L, 0xad286228d6d539a3p-65L,
     0xc4c987018d2d4042p-131L},
    {0xefb344dbf31a7d81p-64L, -0x91a629ea82cb4d90p-129L, 0xb3c673a4f653de21p-65L,
     -0xed3c9f6fe2187a2cp-130L},
    {0xee73fd25a2413199p-64L, -0xd60a6d654c136470p-129L, 0xba4a9dc566c2eebfp-65L,
     0xd18fb511b921b310p-131L},
    {0xed2ce9e193cf24eep-64L, -0xb5346eecefe54f0ap-129L, 0xc0b47e0748184e01p-65L,
     0xb315977df456bf1fp-132L},
    {0xebde858b05c2c332p-64L, -0x8a1031454c2619bfp-129L, 0xc703c0ad4cdc54b2p-65L,
     -0xa3ed4c93c2012dccp-133L},
    {0xea89497f653a5c26p-64L, 0xfef8bbfc138c8e7fp-130L, 0xcd38204f789310a1p-65L,
     0xef8cd23e488d7e58p-130L},
    {0xe92dada72c3a1094p-64L, -0xb4151c9885861cb5p-129L, 0xd351655f80149f06p-65L,
     -0xc66643d472031408p-131L},
    {0xe7cc2825d075db16p-64L, 0xf8cf689611e52b83p-130L, 0xd94f65a3736e7d65p-65L,
     -0x96bd8df34f392735p-131L},
    {0xe6652d10d53734fdp-64L, 0x882f8b71d58192fdp-129L, 0xdf3203a84e8d7b55p-65L,
     0xb3ee0f1646d58665p-130L},
    {0xe4f92e2dff6ec9abp-64L, 0xa528ce01295f4d73p-130L, 0xe4f92e2dff6ec9abp-65L,
     0xa528ce01295f4d73p-131L},
    {0xe3889ab899c71c77p-64L, 0x90a496e9c0698a12p-129L, 0xeaa4df8e5e95555bp-65L,
     0xa5377421cd9acc4bp-135L},
    {0xe213df2da730dbc5p-64L, -0xb82725153142ae83p-135L, 0xf0351d2081a3e981p-65L,
     0x9cf159a265eea49ap-130L},
    {0xe09b651ed4ed60fcp-64L, -0xa527e02bf0fdb830p-129L, 0xf5a9f699b8e3a213p-65L,
     0x8b5c62cff06a7e8cp-130L},
    {0xdf1f930bf18e00f2p-64L, -0xec8aca804a0d05b0p-133L, 0xfb03856d6fbfc110p-65L,
     0xdebc7b85f5962b33p-131L},
    {0xdda0cc42a4ad068bp-64L, 0xcd6be00d598e3316p-129L, 0x8020f616873407c9p-64L,
     -0xd13da2784839ca77p-129L},
    {0xdc1f70c41b3dd3b5p-64L, -0xf06b5ffdc3f3a7cbp-130L, 0x82b2aaf4702cb5b3p-64L,
     0xa8a01f80a9d3aa30p-129L},
    {0xda9bdd30561d14ecp-64L, 0xde32c9fa22063d02p-129L, 0x8536fac97479b8c0p-64L,
     0x9d9bcc51b2ef34b4p-131L},
    {0xd9166ab6c3ebed38p-64L, -0xa49f5a31014bccedp-132L, 0x87ae02b23a737443p-64L,
     -0xcdc730bd419ec029p-133L},
    {0xd78f6f0bcc19d916p-64L, -0xd00d384aede86e08p-132L, 0x8a17e3238ec08f12p-64L,
     0xfab787efff971983p-132L},
    {0xd6073c62ef2ed080p-64L, 0xd9d401f1846f4df7p-133L, 0x8c74bfa0ecf6b8d4p-64L,
     0x8ef321467ee90b2ap-133L},
    {0xd47e216d1fc6bd87p-64L, 0x9f657357dd23885dp-129L, 0x8ec4be7551598757p-64L,
     -0xb39f5a03ddb08185p-131L},
    {0xd2f4695af81d2676p-64L, 0x91953f54f8f2e106p-130L, 0x9108086e8a940a71p-64L,
     0xe4169b8a6b26fab4p-130L},
    {0xd16a5be27160ce5ep-64L, 0x879cf9d3bf9b660cp-133L, 0x933ec89b37b8111ap-64L,
     0xd7d697ea38ae50f0p-131L},
    {0xcfe03d47c428f389p-64L, -0x9b2790c83180a300p-131L, 0x95692c0b94fd6f0ap-64L,
     0xd41ee3fc071ae2b6p-129L},
    {0xce564e691c30264ap-64L, 0xe3d5d117cafe28d9p-129L, 0x9787619530b35c1fp-64L,
     -0xa8aefa7286ed5a00p-129L},
    {0xcccccccccccccccdp-64L, -0xcccccccccccccccdp-130L, 0x999999999999999ap-64L,
     -0xcccccccccccccccdp-129L},
    {0xcb43f2b1b760d4d2p-64L, -0xc9d38d118b9e4f30p-130L, 0x9ba005d0106622f1p-64L,
     -0xbd42fc00b7729a50p-129L},
    {0xc9bbf721990ec01ap-64L, -0x8d33169b45fea28fp-132L, 0x9d9ad9123f938614p-64L,
     0x923602cad62a2220p-129L},
    {0xc8350e04f9528cd0p-64L, -0xb12401553cf98531p-129L, 0x9f8a472bf6adc835p-64L,
     0xf2d74ef0136929ddp-129L},
    {0xc6af68387793e76cp-64L, -0xfb91ebef5f9306f6p-129L, 0xa16e84ade1282c07p-64L,
     0xb399704d82588a58p-129L},
    {0xc52b33a33a5203f5p-64L, 0xac1b00db5ea736c6p-129L, 0xa347c6c32c4beb47p-64L,
     0xad0cb96b54c4f2b8p-130L},
    {0xc3a89b4e47184a1ep-64L, 0x882b182e9f1a7086p-130L, 0xa516430a0bfc7e89p-64L,
     0xd9722e33ab1f2779p-129L},
    {0xc227c77c8eefd342p-64L, -0xcd231bd98a488345p-129L, 0xa6da2f6f0ad6198cp-64L,
     0xbfb5d4110d29af31p-129L},
    {0xc0a8ddc37f70e8b2p-64L, 0xa1d44e8d9e996410p-130L, 0xa893c20b0f82cb9cp-64L,
     -0xe4cc76882a7390e4p-131L},
    {0xbf2c0123ece796abp-64L, 0xc2202f5c2795fc0cp-130L, 0xaa433103fefe4230p-64L,
     0xee72551709a0ca3dp-129L},
    {0xbdb152232e2739d7p-64L, -0xefbf41587de5f813p-129L, 0xabe8b26fe1d38c6ap-64L,
     0xd6baacc7cde7972fp-129L},
    {0xbc38eee446a48cf1p-64L, -0xc671e0913284955ep-129L, 0xad847c3a711fb1eep-64L,
     -0xbde1f60bb5247365p-130L},
    {0xbac2f340ff378cd8p-64L, -0x8c6a016708c440bcp-129L, 0xaf16c40cef44140ap-64L,
     0xf8b93d5ecf9006a0p-130L},
    {0xb94f78e2d17b42cdp-64L, -0xfc227987ad23803fp-130L, 0xb09fbf382fa97babp-64L,
     0x9faf242aaefa29c4p-130L},
    {0xb7de975b8d1f085dp-64L, 0xe9b661071604c980p-131L, 0xb21fa2a0b0b6101ap-64L,
     0xd13456ff6eaa519ap-130L},
    {0xb670643da1a2094ep-64L, 0x8477044eb7f60bc5p-130L, 0xb396a2acab1b8129p-64L,
     -0xbb35af8505d398d5p-131L},
    {0xb504f333f9de6484p-64L, 0xb2fb1366ea957d3ep-129L, 0xb504f333f9de6484p-64L,
     0xb2fb1366ea957d3ep-129L},
};

}  // namespace wide_trig

// The octant and the table entry of a direction (x, y): n = min(|x|, |y|),
// m = max(|x|, |y|), k the integer nearest 64 n / m, Index = steep +
// 2 signbit(x) + 4 signbit(y) (steep: |y| > |x|), and Rest, atan(n / m) -
// atan(k / 64) as WideAtan2 computes it (the series of atan u below).
// WideAtan2 reduces the angle by them, WideTurnOf the angle's cosine and
// sine.
struct TWideOctant {
  double N = 0, M = 0;
  int K = 0;
  int Index = 0;
  JwwWide Rest = 0;
};

// The octant of finite x and y, not both zero (zeros of either sign are
// allowed); false, with o untouched, for anything else.
inline bool WideOctantOf(double y, double x, TWideOctant& o) {
  if (!(std::isfinite(x) && std::isfinite(y)) || (x == 0 && y == 0)) return false;
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool steep = ay > ax;
  o.N = steep ? ax : ay;
  o.M = steep ? ay : ax;
  o.K = static_cast<int>(o.N / o.M * 64 + 0.5);
  o.Index = steep + 2 * std::signbit(x) + 4 * std::signbit(y);
  // atan u, u = (n - c m) / (m + c n), c = k / 64 (see WideAtan2); u = 0
  // where n is a zero.
  const JwwWide c = static_cast<JwwWide>(o.K) * 0.015625L;
  const JwwWide u = (o.N - c * o.M) / (o.M + c * o.N);
  const JwwWide z = u * u;
  const JwwWide p = (1.0L / 3 - z * (1.0L / 5)) + (z * z) * (1.0L / 7 - z * (1.0L / 9));
  o.Rest = u - u * z * p;
  return true;
}

// atan2(y, x) for finite, nonzero doubles x and y, within kWideAtanError
// of it relative to the result; false, with a untouched, where either is a
// zero, an infinity or a NaN.
//
// Octants: with n = min(|x|, |y|) and m = max(|x|, |y|), phi = atan(n / m)
// in [0, pi/4]; the angle is phi, pi/2 - phi (|y| > |x|), pi - phi (x < 0)
// or pi/2 + phi (both), negated where y < 0: the addition of a pair's high
// part, then of its low part. None cancels: each result is at least phi
// or at least pi/4.
//
// phi: k = the integer nearest 64 n / m (the double quotient only chooses
// k: any k of 0 .. 64 keeps the identity below, and this one keeps
// |n / m - k / 64| <= 1/128 + 2^-52), c = k / 64, and
//   atan(n / m) = atan(c) + atan(u),  u = (n - c m) / (m + c n)
// (the addition formula, valid as c n / m > -1). c m and c n are exact in
// the wide type (7 and 53 significant bits); the subtraction, the addition
// and the division each round once, so u is within 3 * 2^-64 of its value,
// relative, and |u| <= 1/128 + 2^-52 < 2^-6.99. Then
//   atan u = u (1 - z / 3 + z^2 / 5 - z^3 / 7 + z^4 / 9),  z = u^2,
// an alternating series with falling terms: the truncation is below
// u^11 / 11, a relative 2^-69.9 / 11 of u. The polynomial's own rounding
// errors are a few units of 2^-64 of its correction u z P(z), which is
// below 2^-15 of u: negligible. So atan u is within about 3.1 * 2^-64 of
// its value relative to u, and |u| <= phi (for k = 0 they are equal; for
// k >= 1, phi >= atan(1/64) - |u| > 2^-7 > |u|). The table's pair is
// within 2^-128 relative of atan c; the two additions round by at most
// 2^-64 of phi. So phi is within about 4.1 * 2^-64 of atan(n / m),
// relative, and the octant step adds at most 2 * 2^-64 of its result
// (two roundings) while keeping or shrinking phi's relative error: below
// 6.2 * 2^-64 in all, under kWideAtanError (8 units).
inline JwwWide WideAtan2Of(const TWideOctant& o) {
  using namespace wide_trig;
  const JwwWide phi = kAtanTable[o.K][0] + (kAtanTable[o.K][1] + o.Rest);
  // The octant in one step, (hi + sign phi) + lo from a table, without a
  // branch: phi itself as (0 + phi) + 0, pi/2 - phi, pi - phi, and
  // pi - (pi/2 - phi) as pi/2 + phi; all three negated where y < 0, which
  // negates the result exactly.
  static constexpr JwwWide kOctant[8][3] = {
      {0, 1, 0},           {kHalfPiHi, -1, kHalfPiLo},
      {kPiHi, -1, kPiLo},  {kHalfPiHi, 1, kHalfPiLo},
      {-0.0L, -1, -0.0L},  {-kHalfPiHi, 1, -kHalfPiLo},
      {-kPiHi, 1, -kPiLo}, {-kHalfPiHi, -1, -kHalfPiLo},
  };
  const JwwWide* q = kOctant[o.Index];
  return (q[0] + q[1] * phi) + q[2];
}

// WideAtan2Of from the octant, for x and y as above.
inline bool WideAtan2(double y, double x, JwwWide& a) {
  TWideOctant o;
  if (x == 0 || y == 0 || !WideOctantOf(y, x, o)) return false;
  a = WideAtan2Of(o);
  return true;
}

// A bound on the distance of WideTurnOf's cosine and sine from the true
// values: 0.5625 units of 2^-64 (the analysis below gives 0.558). The
// segment rule's certificate (CertainMeet) rests on it.
inline constexpr JwwWide kWideTurnError = 0x1.2p-65L;

// cos h and sin h for the direction angle h of (x, y) as VecAngle gives it
// (in [0, 2pi], the library's wide atan2 rounded to double, plus 2pi where
// it is below 0) for a direction it does not take as the zero vector, with
// o the octant of x and y (WideOctantOf): within kWideTurnError of the true
// values.
//
// Why. h = +-0 gives (1, h) exactly, the library's values. Otherwise h lies
// within 2^-49 of the true angle of (x, y), or of that angle plus 2pi where
// y < 0 (the library's atan2 within one unit of its last place, two
// roundings to double): so h = Q + sigma theta with theta within 2^-49 of
// atan(n / m), where octant by octant Q and sigma are
//   0: 0, +1     1: pi/2, -1     2: pi, -1     3: pi/2, +1
//   4: 2pi, -1   5: 3pi/2, +1    6: pi, +1     7: 3pi/2, -1
// (the angles phi, pi/2 - phi, pi - phi, pi/2 + phi and, where y < 0, -phi,
// -pi/2 + phi, -pi + phi, -pi/2 - phi, plus 2pi). Where y < 0, h is not
// wrapped only where the library's angle rounds to -0, which the zero case
// takes. Then cos h and sin h are (cos theta, sin theta) swapped where the
// direction is steep and negated with the signs of x and y: exact steps.
//
// theta = theta0 + d with theta0 = atan(k / 64) + e, e the octant's Rest
// taken as exact: |e| < 2^-6.99 (|u| is, see WideAtan2, and the series
// keeps it), and theta0 is within about 2^-70 of atan(n / m), so |d| <
// 2^-48. The two parts:
// - cos theta0 and sin theta0 by the addition formulas,
//     cos theta0 = Chi + Xc,  Xc = Clo - (Chi (1 - cos e) + Shi sin e)
//     sin theta0 = Shi + Xs,  Xs = Slo + (Chi sin e - Shi (1 - cos e))
//   with (Chi, Clo), (Shi, Slo) the pairs of cos and sin of atan(k / 64)
//   (the table, within 2^-128 relative), and series on |e| < 2^-6.99,
//   z = e^2, alternating with falling terms (the truncation is below the
//   first term left out):
//     1 - cos e = z (1/2 - z (1/24 - z / 720))      (z^4 / 8! < 2^-71.2)
//     sin e = e - e z (1/6 - z (1/120 - z / 5040))  (e^9 / 9! < 2^-81)
//   1 - cos e is below 2^-14.9, so its roundings cost under 2^-75; sin e
//   rounds last by at most 2^-71 (0.008 units of 2^-64). Xc and Xs are
//   below 2^-6.9 in magnitude: three roundings of at most 2^-72 each
//   (0.012 units), the error of sin e times at most 1 (0.008), that of
//   1 - cos e (its truncation, 0.007) likewise, and Slo sin e left out
//   (0.004): each is within 0.031 units of its value. None of this waits
//   for h.
// - d = ((((sigma (h - Qhi) - Thi) - Tlo) - sigma Qlo) - e), with the pairs
//   (Qhi, Qlo) of Q and (Thi, Tlo) of atan(k / 64), each within 2^-128
//   relative of its value: h - Qhi is exact (both are multiples of the
//   smaller one's unit, 2^-63 or coarser, and the difference is below 1 in
//   magnitude, so it needs at most 63 bits), sigma is +-1, the next three
//   subtractions round by at most half a unit of a value below 2^-6.9,
//   2^-71 each, and the last by far less: d is within 0.024 units.
// Then cos theta = cos theta0 - sin theta0 d and sin theta = sin theta0 +
// cos theta0 d within d^2 / 2 < 2^-97, computed as
//     cos theta = Chi + (Xc - st0 d),  sin theta = Shi + (Xs + ct0 d)
// with ct0 = Chi + Xc and st0 = Shi + Xs rounded (within a unit: times d,
// under 2^-110). The products and the inner sums round by at most 2^-72
// (0.004 units), d carries its 0.024 times at most 1, and the final
// addition rounds a value of at most 1 by at most half a unit, 2^-65. In
// all at most 0.5 + 0.031 + 0.024 + 0.004 = 0.559 units of 2^-64 for
// either, below kWideTurnError; the unit test measures it against a
// reference of 113 bits.
inline void WideTurnOf(double h, const TWideOctant& o, JwwWide& c, JwwWide& s) {
  using namespace wide_trig;
  if (h == 0) {
    c = 1;
    s = h;
    return;
  }
  // theta0's parts first: they depend on the octant alone.
  const JwwWide e = o.Rest;
  const JwwWide z = e * e;
  const JwwWide cm = z * (0.5L - z * (1.0L / 24 - z * (1.0L / 720)));
  const JwwWide se = e - e * z * (1.0L / 6 - z * (1.0L / 120 - z * (1.0L / 5040)));
  const JwwWide* cs = kCosSinTable[o.K];
  const JwwWide xc = cs[1] - (cs[0] * cm + cs[2] * se);
  const JwwWide xs = cs[3] + (cs[0] * se - cs[2] * cm);
  const JwwWide ct0 = cs[0] + xc;
  const JwwWide st0 = cs[2] + xs;
  // Qhi, sigma, sigma Qlo by octant.
  static constexpr JwwWide kQuarter[8][3] = {
      {0, 1, 0},
      {kHalfPiHi, -1, -kHalfPiLo},
      {kPiHi, -1, -kPiLo},
      {kHalfPiHi, 1, kHalfPiLo},
      {kTwoPiHi, -1, -kTwoPiLo},
      {kThreeHalfPiHi, 1, kThreeHalfPiLo},
      {kPiHi, 1, kPiLo},
      {kThreeHalfPiHi, -1, -kThreeHalfPiLo},
  };
  const JwwWide* q = kQuarter[o.Index];
  const JwwWide* t = kAtanTable[o.K];
  const JwwWide d = (((q[1] * (h - q[0]) - t[0]) - t[1]) - q[2]) - e;
  const JwwWide ct = cs[0] + (xc - st0 * d);
  const JwwWide st = cs[2] + (xs + ct0 * d);
  const bool steep = (o.Index & 1) != 0;
  const JwwWide cu = steep ? st : ct;
  const JwwWide su = steep ? ct : st;
  c = (o.Index & 2) != 0 ? -cu : cu;
  s = (o.Index & 4) != 0 ? -su : su;
}

// A test seam: VecAngle(dx, dy) computed from WideAtan2, as the circle and
// prepared crossings try it first where kJwwOddTrig holds: true with h set,
// or false, with h untouched, where its rounding to double is not certain.
bool VecAngleOwnTrig(double dx, double dy, double& h);

// A test seam: LineCircleCross(x1, ..., r, ...) computed from WideTurnOf of the line's angle
// (itself from VecAngleOwnTrig where certain, else VecAngle's) instead of the library's cosine and
// sine, as the circle and prepared crossings try it first where kJwwOddTrig holds: the count, with
// the results written only when it is not 0, or -1, with the results untouched, where a rounding to
// double is not certain or the direction has no octant (the crossings then take the library's
// turn). Finite arguments only.
int CircleCrossOwnTurn(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                       double& ix1, double& iy1, double& ix2, double& iy2);
