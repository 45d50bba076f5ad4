// The shape library as data. Geometry of each preset shape type, in the
// 21600 x 21600 coordinate space of VML:
//  - formulas use only val, sum, prod, mid, sumangle, sin, cos and sqrt,
//    refer only backwards and read only adjust values, constants, width and
//    height, so every shape evaluates with its default adjust values;
//  - angles are degrees x 65536 (23592960 is a full turn);
//  - paths use absolute commands only.
#include "QEL/foundation/QELMetadataShapes.h"


// Position and size of the sample shape each entry inserts.
#define QEL_SHAPE_STYLE(W, H) \
  "position:absolute;margin-left:100pt;margin-top:100pt;width:" W "pt;height:" H "pt;z-index:251658240"

// A straight connector (o:spt 32): a line from corner to corner.
#define QEL_STRAIGHT_TYPE                                                                                     \
  uR"(<v:shapetype id="_x0000_t32" coordsize="21600,21600" o:spt="32" o:oned="t" path="m,l21600,21600e" )" \
  uR"(filled="f"><v:path arrowok="t" fillok="f" o:connecttype="none"/><o:lock v:ext="edit" shapetype="t"/>)" \
  uR"(</v:shapetype>)"

// An elbow connector (o:spt 34): the bend at x = #0.
#define QEL_ELBOW_TYPE                                                                                         \
  uR"(<v:shapetype id="_x0000_t34" coordsize="21600,21600" o:spt="34" o:oned="t" adj="10800" )"              \
  uR"(path="m,l@0,0@0,21600,21600,21600e" filled="f"><v:stroke joinstyle="miter"/>)"                         \
  uR"(<v:formulas><v:f eqn="val #0"/></v:formulas><v:path arrowok="t" fillok="f" o:connecttype="none"/>)"     \
  uR"(<v:handles><v:h position="#0,center"/></v:handles><o:lock v:ext="edit" shapetype="t"/></v:shapetype>)"

// A curved connector (o:spt 38): two cubic segments meeting at (#0, 10800).
#define QEL_CURVED_TYPE(ADJ)                                                                                     \
  uR"(<v:shapetype id="_x0000_t38" coordsize="21600,21600" o:spt="38" o:oned="t" adj=")" ADJ uR"(" )"          \
  uR"(path="m,c@1,0@0,0@0,10800c@0,21600@2,21600,21600,21600e" filled="f">)"                                    \
  uR"(<v:formulas><v:f eqn="val #0"/><v:f eqn="mid #0 0"/><v:f eqn="mid #0 21600"/></v:formulas>)"             \
  uR"(<v:path arrowok="t" fillok="f" o:connecttype="none"/><v:handles><v:h position="#0,center"/></v:handles>)" \
  uR"(<o:lock v:ext="edit" shapetype="t"/></v:shapetype>)"

// Builds the v:shape half of a connector row and must follow the matching type macro. SPT goes
// into the type reference, so it has to repeat the number in that shapetype's id: u"32" gives
// #_x0000_t32, which QEL_STRAIGHT_TYPE defines. The arguments must be string literals, because the
// pieces are joined by literal concatenation; the unprefixed pieces of QEL_SHAPE_STYLE take on the
// u prefix of their neighbours. Unlike QEL_SHAPE, the element is not self-closed, which leaves
// room for ARROWS as its content. In the raw literals a closing parenthesis directly followed by a
// quote ends the text, so the markup itself cannot contain that pair.
#define QEL_CONNECTOR(SPT, ID, KIND, ARROWS) \
  uR"(<v:shape id="_x0000_s)" ID uR"(" type="#_x0000_t)" SPT uR"(" style=")" QEL_SHAPE_STYLE("100", "50") \
  uR"(" o:connectortype=")" KIND uR"(">)" ARROWS uR"(</v:shape>)"

// The values for the ARROWS parameter of QEL_CONNECTOR. Each has to be a string literal with the u
// prefix or none, since it is concatenated with the tags around it; a variable or a function call
// would not compile there. Whatever is put here lands between the opening and closing v:shape
// tags, so it must be complete child elements and not attributes. Macros expand where a row uses
// them, so these definitions have to stay in force until the last row; the #undef lines therefore
// come after the table.
#define QEL_NO_ARROWS u""
// The stroke is a child of the v:shape and not of the v:shapetype, so rows with different
// arrowheads can share one type text. The head sits on the last point of the path, which is
// 21600,21600 in all three connector types: the bottom right corner of the box, 100 pt right of
// and 50 pt below the start. The elbow and curved paths arrive there horizontally, so their head
// points right, while on the straight line it follows the diagonal. Changing the direction of a
// type's path would move the head to the other end.
#define QEL_END_ARROW uR"(<v:stroke endarrow="block"/>)"
// The start head sits on the first point of the path. The connector paths open with "m,", where
// both numbers are left out and count as 0, so that point is the top left corner 0,0. Elbow and
// curved paths leave it horizontally, to x = #0 and towards x = @1 respectively, so with the
// default adjust values this head points left, opposite to the one at the end. Both heads are
// attributes of a single v:stroke element, which keeps the line's settings in one place.
#define QEL_BOTH_ARROWS uR"(<v:stroke startarrow="block" endarrow="block"/>)"

// A shape of a preset type: the v:shape that uses shapetype SPT.
#define QEL_SHAPE(SPT, ID) \
  uR"(<v:shape id="_x0000_s)" ID uR"(" type="#_x0000_t)" SPT uR"(" style=")" QEL_SHAPE_STYLE("72", "72") uR"("/>)"

// Each row carries its own markup: a shapetype followed by a shape referring to it, or a lone
// v:rect, v:roundrect or v:oval. Shape ids run from 1052 to 1090 in row order, so a new row needs
// an unused one. More rows than QELMetadataShapesCount do not compile; fewer leave
// value-initialized entries at the end. In the formulas @n counts from 0 in order of appearance,
// so inserting one shifts later references in path, textboxrect and handles. Octagon: #0 = 6326
// gives @1 = 21600 - 6326 = 15274, @3 = 3163 and @4 = 18437, the text box's right edge.
const std::array<TQELShapeData, QELMetadataShapesCount> QELMetadataShapesAll = {{
    {u"Line", QEL_STRAIGHT_TYPE QEL_CONNECTOR(u"32", u"1052", u"straight", QEL_NO_ARROWS), true},
    {u"Arrow", QEL_STRAIGHT_TYPE QEL_CONNECTOR(u"32", u"1053", u"straight", QEL_END_ARROW), true},
    {u"Double Arrow", QEL_STRAIGHT_TYPE QEL_CONNECTOR(u"32", u"1054", u"straight", QEL_BOTH_ARROWS), true},
    {u"Elbow Connector", QEL_ELBOW_TYPE QEL_CONNECTOR(u"34", u"1055", u"elbow", QEL_NO_ARROWS), true},
    {u"Elbow Arrow Connector", QEL_ELBOW_TYPE QEL_CONNECTOR(u"34", u"1056", u"elbow", QEL_END_ARROW), true},
    {u"Elbow Double Arrow Connector", QEL_ELBOW_TYPE QEL_CONNECTOR(u"34", u"1057", u"elbow", QEL_BOTH_ARROWS),
     true},
    {u"CurvedConnector",
     QEL_CURVED_TYPE(u"10790,-25920,-145152") QEL_CONNECTOR(u"38", u"1058", u"curved", QEL_NO_ARROWS), true},
    {u"Curved Arrow Connector",
     QEL_CURVED_TYPE(u"10786,-25920,-242898") QEL_CONNECTOR(u"38", u"1059", u"curved", QEL_END_ARROW), true},
    {u"Curved Double ArrowC onnector",
     QEL_CURVED_TYPE(u"10787,21600,-260771") QEL_CONNECTOR(u"38", u"1060", u"curved", QEL_BOTH_ARROWS), true},

    {u"Rectangle", uR"(<v:rect id="_x0000_s1061" style=")" QEL_SHAPE_STYLE("72", "54") uR"("/>)", true},

    {u"Paralellogram",
     uR"(<v:shapetype id="_x0000_t7" coordsize="21600,21600" o:spt="7" adj="5400" )"
     uR"(path="m@0,l,21600@1,21600,21600,xe"><v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="sum width 0 #0"/><v:f eqn="prod #0 1 2"/><v:f eqn="sum width 0 @2"/>)"
     uR"(</v:formulas><v:path gradientshapeok="t" o:connecttype="rect" textboxrect="@2,0,@3,21600"/>)"
     uR"(<v:handles><v:h position="#0,topLeft" xrange="0,21600"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"7", u"1062"),
     true},

    {u"Trapetzoid",
     uR"(<v:shapetype id="_x0000_t8" coordsize="21600,21600" o:spt="8" adj="5400" )"
     uR"(path="m,l@0,21600@1,21600,21600,xe"><v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="sum width 0 #0"/><v:f eqn="prod #0 1 2"/><v:f eqn="sum width 0 @2"/>)"
     uR"(</v:formulas><v:path gradientshapeok="t" o:connecttype="rect" textboxrect="@2,0,@3,21600"/>)"
     uR"(<v:handles><v:h position="#0,bottomRight" xrange="0,10800"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"8", u"1063"),
     true},

    {u"Diamond",
     uR"(<v:shapetype id="_x0000_t4" coordsize="21600,21600" o:spt="4" )"
     uR"(path="m10800,l,10800,10800,21600,21600,10800xe"><v:stroke joinstyle="miter"/>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="5400,5400,16200,16200"/></v:shapetype>)"
     uR"(<v:shape id="_x0000_s1064" type="#_x0000_t4" style="position:absolute;margin-left:211.5pt;)"
     uR"(margin-top:235.5pt;width:57pt;height:54.75pt;z-index:251658240"/>)",
     true},

    {u"Rounded Rectangle",
     uR"(<v:roundrect id="_x0000_s1065" style=")" QEL_SHAPE_STYLE("72", "54") uR"(" arcsize="10923f"/>)", true},

    {u"Octagon",
     uR"(<v:shapetype id="_x0000_t10" coordsize="21600,21600" o:spt="10" adj="6326" )"
     uR"(path="m@0,l,@0,,@2@0,21600@1,21600,21600@2,21600@0@1,xe"><v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="sum width 0 #0"/><v:f eqn="sum height 0 #0"/><v:f eqn="prod #0 1 2"/>)"
     uR"(<v:f eqn="sum width 0 @3"/><v:f eqn="sum height 0 @3"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="@3,@3,@4,@5"/>)"
     uR"(<v:handles><v:h position="#0,topLeft" xrange="0,10800"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"10", u"1066"),
     true},

    {u"Isoceles Triangle",
     uR"(<v:shapetype id="_x0000_t5" coordsize="21600,21600" o:spt="5" adj="10800" )"
     uR"(path="m@0,l,21600,21600,21600xe"><v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="prod #0 1 2"/><v:f eqn="sum @1 10800 0"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="@1,10800,@2,18000"/>)"
     uR"(<v:handles><v:h position="#0,topLeft" xrange="0,21600"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"5", u"1067"),
     true},

    {u"Oval", uR"(<v:oval id="_x0000_s1068" style=")" QEL_SHAPE_STYLE("72", "54") uR"("/>)", true},

    {u"Hexagon",
     uR"(<v:shapetype id="_x0000_t9" coordsize="21600,21600" o:spt="9" adj="5400" )"
     uR"(path="m@0,l,10800@0,21600@1,21600,21600,10800@1,xe"><v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="sum width 0 #0"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="@0,0,@1,21600"/>)"
     uR"(<v:handles><v:h position="#0,topLeft" xrange="0,10800"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"9", u"1069"),
     true},

    {u"Cross",
     uR"(<v:shapetype id="_x0000_t11" coordsize="21600,21600" o:spt="11" adj="5400" )"
     uR"(path="m@0,l@0@0,0@0,0@2@0@2@0,21600@1,21600@1@2,21600@2,21600@0@1@0@1,xe">)"
     uR"(<v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="sum width 0 #0"/><v:f eqn="sum height 0 #0"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="@0,@0,@1,@2"/>)"
     uR"(<v:handles><v:h position="#0,topLeft" xrange="0,10800"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"11", u"1070"),
     true},

    {u"Regular Pentagon",
     uR"(<v:shapetype id="_x0000_t56" coordsize="21600,21600" o:spt="56" )"
     uR"(path="m10800,l,8256,4328,21600,17272,21600,21600,8256xe"><v:stroke joinstyle="miter"/>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="4230,5510,17370,21600"/></v:shapetype>)"
     QEL_SHAPE(u"56", u"1071"),
     true},

    // A cylinder: the top ellipse #0 high, drawn twice (outline and rim).
    {u"Can",
     uR"(<v:shapetype id="_x0000_t22" coordsize="21600,21600" o:spt="22" adj="5400" )"
     uR"(path="m10800,qx0@1l0@2qy10800,21600,21600@2l21600@1qy10800,xem0@1qy10800@0,21600@1nfe">)"
     uR"(<v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="prod #0 1 2"/><v:f eqn="sum height 0 @1"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="0,@0,21600,@2"/>)"
     uR"(<v:handles><v:h position="center,#0" yrange="0,10800"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"22", u"1072"),
     true},

    {u"Cube",
     uR"(<v:shapetype id="_x0000_t16" coordsize="21600,21600" o:spt="16" adj="5400" )"
     uR"(path="m@0,l0@0,0,21600@1,21600,21600@2,21600,xem0@0nfl@1@0,21600,em@1@0nfl@1,21600e">)"
     uR"(<v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="sum width 0 #0"/><v:f eqn="sum height 0 #0"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="0,@0,@1,21600"/>)"
     uR"(<v:handles><v:h position="topLeft,#0" yrange="0,21600"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"16", u"1073"),
     true},

    {u"Bevel",
     uR"(<v:shapetype id="_x0000_t84" coordsize="21600,21600" o:spt="84" adj="2700" )"
     uR"(path="m,l,21600,21600,21600,21600,xem@0@0nfl@0@2@1@2@1@0xem,nfl@0@0em,21600nfl@0@2em21600,21600nfl@1@2)"
     uR"(em21600,nfl@1@0e"><v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="sum width 0 #0"/><v:f eqn="sum height 0 #0"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="@0,@0,@1,@2"/>)"
     uR"(<v:handles><v:h position="#0,topLeft" xrange="0,10800"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"84", u"1074"),
     true},

    {u"Folded Corner",
     uR"(<v:shapetype id="_x0000_t65" coordsize="21600,21600" o:spt="65" adj="18900" )"
     uR"(path="m,l,21600@0,21600,21600@0,21600,xem@0,21600nfl@0@0,21600@0e"><v:stroke joinstyle="miter"/>)"
     uR"(<v:formulas><v:f eqn="val #0"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="0,0,21600,@0"/>)"
     uR"(<v:handles><v:h position="#0,bottomRight" xrange="10800,21600"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"65", u"1075"),
     true},

    // Face, two eyes and a mouth whose middle moves with #0.
    {u"Smiley Face",
     uR"(<v:shapetype id="_x0000_t96" coordsize="21600,21600" o:spt="96" adj="17520" )"
     uR"(path="al10800,10800,10800,10800,0,23592960xeal7305,7515,1165,1165,0,23592960xe)"
     uR"(al14295,7515,1165,1165,0,23592960xem4870,16000c8680@0,12920@0,16730,16000nfe">)"
     uR"(<v:stroke joinstyle="miter"/><v:formulas><v:f eqn="sum #0 #0 16000"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="3163,3163,18437,18437"/>)"
     uR"(<v:handles><v:h position="center,#0" yrange="15510,17520"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"96", u"1076"),
     true},

    {u"Donut",
     uR"(<v:shapetype id="_x0000_t23" coordsize="21600,21600" o:spt="23" adj="5400" )"
     uR"(path="al10800,10800,10800,10800,0,23592960xeal10800,10800@0@0,0,23592960xe">)"
     uR"(<v:stroke joinstyle="miter"/><v:formulas><v:f eqn="sum 10800 0 #0"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="3163,3163,18437,18437"/>)"
     uR"(<v:handles><v:h position="#0,center" xrange="0,10800"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"23", u"1077"),
     true},

    // A ring #0 thick crossed by a bar #0 wide at 45 degrees: the bar's
    // corners lie on the inner circle (radius @0), half-length @5.
    {u"'No' Symbol",
     uR"(<v:shapetype id="_x0000_t57" coordsize="21600,21600" o:spt="57" adj="2700" )"
     uR"(path="al10800,10800,10800,10800,0,23592960xeal10800,10800@0@0,0,23592960xe)"
     uR"(m@10@11l@11@10@13@12@12@13xe"><v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="sum 10800 0 #0"/><v:f eqn="prod #0 1 2"/><v:f eqn="prod @0 @0 1"/><v:f eqn="prod @1 @1 1"/>)"
     uR"(<v:f eqn="sum @2 0 @3"/><v:f eqn="sqrt @4"/><v:f eqn="cos @5 2949120"/><v:f eqn="cos @1 2949120"/>)"
     uR"(<v:f eqn="sum 10800 @6 0"/><v:f eqn="sum 10800 0 @6"/><v:f eqn="sum @8 @7 0"/><v:f eqn="sum @8 0 @7"/>)"
     uR"(<v:f eqn="sum @9 @7 0"/><v:f eqn="sum @9 0 @7"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="3163,3163,18437,18437"/>)"
     uR"(<v:handles><v:h position="#0,center" xrange="0,7200"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"57", u"1078"),
     true},

    // Half a ring from angle #0, symmetric about the top; #1 thick.
    {u"Block Arc",
     uR"(<v:shapetype id="_x0000_t95" coordsize="21600,21600" o:spt="95" adj="11796480,5400" )"
     uR"(path="al10800,10800,10800,10800@4@3ae10800,10800@0@0@5@6xe"><v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="sum 10800 0 #1"/><v:f eqn="sumangle 0 540 0"/><v:f eqn="sum @1 0 #0"/><v:f eqn="sum @2 0 #0"/>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="sum @4 @3 0"/><v:f eqn="sum 0 0 @3"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="0,0,21600,10800"/>)"
     uR"(<v:handles><v:h position="#1,#0" polar="10800,10800" radiusrange="0,10800"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"95", u"1079"),
     true},

    {u"Lighting Bolt",
     uR"(<v:shapetype id="_x0000_t73" coordsize="21600,21600" o:spt="73" )"
     uR"(path="m8400,l,3900,7600,8400,5000,9700,12200,13900,10000,14900,21600,21600,14800,12900,16600,12000,)"
     uR"(11000,6800,12800,6100xe"><v:stroke joinstyle="miter"/>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="8000,7500,13500,14500"/></v:shapetype>)"
     QEL_SHAPE(u"73", u"1080"),
     true},

    // A disc of radius 10800 - #0 and eight rays: each ray's base spans 8
    // degrees either side of its direction at radius @2, its tip on the rim.
    {u"Sun",
     uR"(<v:shapetype id="_x0000_t183" coordsize="21600,21600" o:spt="183" adj="5400" )"
     uR"(path="m@7@10l21600,10800@7@9xem@11@13l18437,18437@13@11xem@9@7l10800,21600@10@7xe)"
     uR"(m@14@11l3163,18437@12@13xem@8@9l,10800@8@10xem@12@14l3163,3163@14@12xe)"
     uR"(m@10@8l10800,0@9@8xem@13@12l18437,3163@11@14xeal10800,10800@0@0,0,23592960xe">)"
     uR"(<v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="sum 10800 0 #0"/><v:f eqn="prod #0 1 4"/><v:f eqn="sum @0 @1 0"/>)"
     uR"(<v:f eqn="cos @2 524288"/><v:f eqn="sin @2 524288"/><v:f eqn="cos @2 2424832"/><v:f eqn="sin @2 2424832"/>)"
     uR"(<v:f eqn="sum 10800 @3 0"/><v:f eqn="sum 10800 0 @3"/><v:f eqn="sum 10800 @4 0"/><v:f eqn="sum 10800 0 @4"/>)"
     uR"(<v:f eqn="sum 10800 @5 0"/><v:f eqn="sum 10800 0 @5"/><v:f eqn="sum 10800 @6 0"/><v:f eqn="sum 10800 0 @6"/>)"
     uR"(</v:formulas><v:path gradientshapeok="t" o:connecttype="rect" textboxrect="6982,6982,14618,14618"/>)"
     uR"(<v:handles><v:h position="#0,center" xrange="2700,10125"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"183", u"1081"),
     true},

    // The outer edge a half ellipse, the inner one a curve through (#0, 10800).
    {u"Moon",
     uR"(<v:shapetype id="_x0000_t184" coordsize="21600,21600" o:spt="184" adj="10800" )"
     uR"(path="m21600,qx,10800qy21600,21600c@1,21600@1,,21600,xe"><v:stroke joinstyle="miter"/><v:formulas>)"
     uR"(<v:f eqn="prod #0 4 3"/><v:f eqn="sum @0 0 7200"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="2700,5080,10800,16520"/>)"
     uR"(<v:handles><v:h position="#0,center" xrange="0,18900"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"184", u"1082"),
     true},

    // From angle #0 to 0 degrees: a filled pie without outline, then the
    // outlined arc without fill.
    {u"Arc",
     uR"(<v:shapetype id="_x0000_t19" coordsize="21600,21600" o:spt="19" adj="-5898240,,,21600,21600" )"
     uR"(path="al10800,10800,10800,10800@0@1l10800,10800xnseal10800,10800,10800,10800@0@1nfe" filled="f">)"
     uR"(<v:formulas><v:f eqn="val #0"/><v:f eqn="sum 0 0 #0"/><v:f eqn="cos 10800 #0"/>)"
     uR"(<v:f eqn="sin 10800 #0"/><v:f eqn="sum @2 10800 0"/><v:f eqn="sum @3 10800 0"/></v:formulas>)"
     uR"(<v:path o:connecttype="rect" textboxrect="3163,3163,18437,18437"/>)"
     uR"(<v:handles><v:h position="@4,@5"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"19", u"1083"),
     true},

    {u"Double Bracket",
     uR"(<v:shapetype id="_x0000_t185" coordsize="21600,21600" o:spt="185" adj="3600" )"
     uR"(path="m@0,nfqx0@0l0@1qy@0,21600em@2,nfqx21600@0l21600@1qy@2,21600e)"
     uR"(m@0,nsqx0@0l0@1qy@0,21600l@2,21600qx21600@1l21600@0qy@2,xe"><v:formulas>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="sum height 0 #0"/><v:f eqn="sum width 0 #0"/><v:f eqn="prod #0 3 10"/>)"
     uR"(<v:f eqn="sum width 0 @3"/><v:f eqn="sum height 0 @3"/></v:formulas>)"
     uR"(<v:path o:connecttype="rect" textboxrect="@3,@3,@4,@5"/>)"
     uR"(<v:handles><v:h position="#0,topLeft" xrange="0,10800"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"185", u"1084"),
     true},

    {u"Double Brace",
     uR"(<v:shapetype id="_x0000_t186" coordsize="21600,21600" o:spt="186" adj="1800" )"
     uR"(path="m@1,nfqx@0@0l@0@2qy,10800qx@0@3l@0@4qy@1,21600em@5,nfqx@6@0l@6@2qy21600,10800qx@6@3l@6@4qy@5,21600e)"
     uR"(m@1,nsqx@0@0l@0@2qy,10800qx@0@3l@0@4qy@1,21600l@5,21600qx@6@4l@6@3qy21600,10800qx@6@2l@6@0qy@5,xe">)"
     uR"(<v:formulas><v:f eqn="val #0"/><v:f eqn="prod #0 2 1"/><v:f eqn="sum 10800 0 #0"/>)"
     uR"(<v:f eqn="sum 10800 #0 0"/><v:f eqn="sum height 0 #0"/><v:f eqn="sum width 0 @1"/>)"
     uR"(<v:f eqn="sum width 0 #0"/><v:f eqn="sum height 0 @1"/></v:formulas>)"
     uR"(<v:path o:connecttype="rect" textboxrect="@1,@1,@5,@7"/>)"
     uR"(<v:handles><v:h position="topLeft,#0" yrange="0,5400"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"186", u"1085"),
     true},

    // A rectangle whose corners are cut by quarter circles of radius #0.
    {u"Plaque",
     uR"(<v:shapetype id="_x0000_t21" coordsize="21600,21600" o:spt="21" adj="3600" )"
     uR"(path="m@0,l@1,qy21600@0l21600@2qx@1,21600l@0,21600qy0@2l0@0qx@0,xe"><v:stroke joinstyle="miter"/>)"
     uR"(<v:formulas><v:f eqn="val #0"/><v:f eqn="sum width 0 #0"/><v:f eqn="sum height 0 #0"/>)"
     uR"(<v:f eqn="prod #0 7071 10000"/><v:f eqn="sum width 0 @3"/><v:f eqn="sum height 0 @3"/></v:formulas>)"
     uR"(<v:path gradientshapeok="t" o:connecttype="rect" textboxrect="@3,@3,@4,@5"/>)"
     uR"(<v:handles><v:h position="#0,topLeft" xrange="0,10800"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"21", u"1086"),
     true},

    {u"Left Bracket",
     uR"(<v:shapetype id="_x0000_t85" coordsize="21600,21600" o:spt="85" adj="1800" )"
     uR"(path="m21600,qx0@0l0@1qy21600,21600nfe" filled="f"><v:formulas><v:f eqn="val #0"/>)"
     uR"(<v:f eqn="sum height 0 #0"/><v:f eqn="prod #0 9598 32768"/><v:f eqn="sum height 0 @2"/></v:formulas>)"
     uR"(<v:path o:connecttype="rect" textboxrect="6326,@2,21600,@3"/>)"
     uR"(<v:handles><v:h position="topLeft,#0" yrange="0,10800"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"85", u"1087"),
     true},

    {u"Right Bracket",
     uR"(<v:shapetype id="_x0000_t86" coordsize="21600,21600" o:spt="86" adj="1800" )"
     uR"(path="m,qx21600@0l21600@1qy,21600nfe" filled="f"><v:formulas><v:f eqn="val #0"/>)"
     uR"(<v:f eqn="sum height 0 #0"/><v:f eqn="prod #0 9598 32768"/><v:f eqn="sum height 0 @2"/></v:formulas>)"
     uR"(<v:path o:connecttype="rect" textboxrect="0,@2,15274,@3"/>)"
     uR"(<v:handles><v:h position="bottomRight,#0" yrange="0,10800"/></v:handles></v:shapetype>)"
     QEL_SHAPE(u"86", u"1088"),
     true},

    // #0 the radius of the bends, #1 the height of the point.
    {u"Left Brace",
     uR"(<v:shapetype id="_x0000_t87" coordsize="21600,21600" o:spt="87" adj="1800,10800" )"
     uR"(path="m21600,qx10800@0l10800@1qy0@4qx10800@2l10800@3qy21600,21600nfe" filled="f"><v:formulas>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="sum #1 0 #0"/><v:f eqn="sum #1 #0 0"/><v:f eqn="sum height 0 #0"/>)"
     uR"(<v:f eqn="val #1"/><v:f eqn="prod #0 9598 32768"/><v:f eqn="sum height 0 @5"/></v:formulas>)"
     uR"(<v:path o:connecttype="rect" textboxrect="13963,@5,21600,@6"/><v:handles>)"
     uR"(<v:h position="center,#0" yrange="0,5400"/><v:h position="topLeft,#1" yrange="0,21600"/>)"
     uR"(</v:handles></v:shapetype>)"
     QEL_SHAPE(u"87", u"1089"),
     true},

    {u"Right Brace",
     uR"(<v:shapetype id="_x0000_t88" coordsize="21600,21600" o:spt="88" adj="1800,10800" )"
     uR"(path="m,qx10800@0l10800@1qy21600@4qx10800@2l10800@3qy,21600nfe" filled="f"><v:formulas>)"
     uR"(<v:f eqn="val #0"/><v:f eqn="sum #1 0 #0"/><v:f eqn="sum #1 #0 0"/><v:f eqn="sum height 0 #0"/>)"
     uR"(<v:f eqn="val #1"/><v:f eqn="prod #0 9598 32768"/><v:f eqn="sum height 0 @5"/></v:formulas>)"
     uR"(<v:path o:connecttype="rect" textboxrect="0,@5,7637,@6"/><v:handles>)"
     uR"(<v:h position="center,#0" yrange="0,5400"/><v:h position="bottomRight,#1" yrange="0,21600"/>)"
     uR"(</v:handles></v:shapetype>)"
     QEL_SHAPE(u"88", u"1090"),
     true},
}};

#undef QEL_SHAPE_STYLE
#undef QEL_STRAIGHT_TYPE
#undef QEL_ELBOW_TYPE
#undef QEL_CURVED_TYPE
#undef QEL_CONNECTOR
#undef QEL_NO_ARROWS
#undef QEL_END_ARROW
#undef QEL_BOTH_ARROWS
#undef QEL_SHAPE
