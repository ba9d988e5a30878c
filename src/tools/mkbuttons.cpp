// Draws the toolbar button pictures committed under src/res/bitmaps/. Not part of the normal build:
//   cmake --build <build> --target mkbuttons && <build>/build-tools/mkbuttons src/res/bitmaps
// Each picture is square, drawn in a 32-unit design space and scaled to 19 or 31 pixels.
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <cstdio>
#include <functional>

// The sets below fill this by position, so the order of the fields counts. Mono does more than
// mark the colours: it turns off antialiasing, makes Draw() reduce the picture to two inks, and
// lets the pictures use Paper or Outline where they would otherwise tint a colour.
struct Palette {
    QColor Outline, Paper, Primary, Secondary, Accent, Go, Metal;
    bool Mono;
};

// FirstId itself is not used for a picture: 2000 gives 2001 to 2012. The sets lie 100 apart, which
// leaves room for up to 99 pictures in each.
struct ButtonSet {
    int FirstId; // ids FirstId + 1 ... FirstId + 12, in the order of the pictures below
    int Size;
    Palette Colours;
};

static constexpr double kDesign = 32.0;
// In design units, so it shrinks with the picture: about 1.3 pixels at size 19 and 2.1 at size 31.
static constexpr double kOutline = 2.2;

// Fills a shape and draws its outline.
static void Shape(QPainter &p, const Palette &c, const QPainterPath &path, const QColor &fill) {
    // The pen is centred on the path, so half of its width, 1.1 units, lies outside the shape;
    // parts near the edge of the 32 units need that margin. Pen and brush stay set afterwards.
    p.setPen(QPen(c.Outline, kOutline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

// Closing the path draws the last edge, so callers don't repeat the first point.
static QPainterPath Polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

static QPainterPath Rect(double x, double y, double w, double h) {
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

// A thick stroke turned into a shape, so that it gets an outline like every other part.
static QPainterPath Band(const QPainterPath &centre, double width) {
    // The flat caps end the band exactly at the ends of the line. simplified() merges overlapping
    // pieces, which would otherwise get outlines inside the shape.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(centre).simplified();
}

static void Lines(QPainter &p, const Palette &c, double x1, double x2, std::initializer_list<double> rows) {
    p.setPen(QPen(c.Outline, 1.8, Qt::SolidLine, Qt::FlatCap));
    for (double y : rows)
        p.drawLine(QPointF(x1, y), QPointF(x2, y));
}

// The top right corner is cut off by 6 units: a sheet at (8, 4) of 14 by 14 has its slanted edge
// from (16, 4) to (22, 10). Width and height must be more than 6.
static void Sheet(QPainter &p, const Palette &c, double x, double y, double w, double h) {
    Shape(p, c, Polygon({{x, y}, {x + w - 6, y}, {x + w, y + 6}, {x + w, y + h}, {x, y + h}}), c.Paper);
}

// Parts are painted from back to front. The flap starts at y = 15 and so hides the last 3 units of
// the sheet, which ends at y = 18.
static void OpenPacket(QPainter &p, const Palette &c) {
    Shape(p, c, Polygon({{3, 7}, {12, 7}, {14, 10}, {26, 10}, {26, 26}, {3, 26}}), c.Secondary);
    Sheet(p, c, 8, 4, 14, 14);
    Lines(p, c, 11, 19, {9.5, 13});
    Shape(p, c, Polygon({{7, 15}, {30, 15}, {26, 26}, {3, 26}}), c.Mono ? c.Paper : c.Secondary.lighter(115));
}

static void ClosePacket(QPainter &p, const Palette &c) {
    Shape(p, c, Polygon({{3, 7}, {12, 7}, {14, 10}, {27, 10}, {27, 25}, {3, 25}}), c.Secondary);
    Shape(p, c, Rect(3, 13, 24, 12), c.Mono ? c.Paper : c.Secondary.lighter(115));
    QPainterPath badge;
    // The badge reaches 30.5, and with half the outline 31.6, so it just fits into the 32 units.
    badge.addEllipse(QPointF(23.5, 23.5), 7, 7);
    Shape(p, c, badge, c.Mono ? c.Paper : c.Accent);
    // The badge is white in the monochrome set, so the cross has to be dark there.
    p.setPen(QPen(c.Mono ? c.Outline : QColor(Qt::white), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20.5, 20.5), QPointF(26.5, 26.5));
    p.drawLine(QPointF(26.5, 20.5), QPointF(20.5, 26.5));
}

static void ConferenceList(QPainter &p, const Palette &c) {
    Shape(p, c, Rect(4, 3, 24, 26), c.Paper);
    for (double y : {6.5, 12.5, 18.5}) {
        Shape(p, c, Rect(7.5, y, 4.5, 4.5), c.Primary);
        // Adding 2.25, half the height of the box, puts the line level with its middle: 8.75 for
        // the first row.
        Lines(p, c, 15, 24.5, {y + 2.25});
    }
    Lines(p, c, 7.5, 24.5, {25.5});
}

static void PreviousMessage(QPainter &p, const Palette &c) {
    Shape(p, c, Polygon({{3, 16}, {15, 4}, {15, 11}, {29, 11}, {29, 21}, {15, 21}, {15, 28}}), c.Primary);
}

// The mirror image of PreviousMessage, each x becoming 32 - x; change the two together.
static void NextMessage(QPainter &p, const Palette &c) {
    Shape(p, c, Polygon({{29, 16}, {17, 4}, {17, 11}, {3, 11}, {3, 21}, {17, 21}, {17, 28}}), c.Primary);
}

static void Envelope(QPainter &p, const Palette &c, double x, double y, double w, double h) {
    Shape(p, c, Rect(x, y, w, h), c.Paper);
    p.setPen(QPen(c.Outline, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{x, y}, {x + w / 2, y + h * 0.55}, {x + w, y}}));
}

static void Reply(QPainter &p, const Palette &c) {
    Envelope(p, c, 9, 14, 20, 14);
    QPainterPath curve;
    curve.moveTo(22, 15);
    curve.cubicTo(22, 6, 16, 5, 10, 7);
    QPainterPath arrow = Band(curve, 4.4);
    // Shaft and head are joined before drawing, so no outline runs across the arrow where they
    // meet.
    arrow = arrow.united(Polygon({{3, 8.5}, {11.5, 2}, {12.5, 13}}));
    Shape(p, c, arrow.simplified(), c.Go);
}

static void EnterMessage(QPainter &p, const Palette &c) {
    Sheet(p, c, 4, 3, 20, 26);
    Lines(p, c, 8, 19, {10, 14.5, 19, 23.5});
    // The pencil is drawn upright around the origin and then turned, so its tip at (0, 12) lands
    // near (12.5, 24.5), pointing down to the left. Restoring the painter keeps the turn from
    // affecting anything drawn later.
    p.save();
    p.translate(21, 16);
    p.rotate(45);
    Shape(p, c, Rect(-3, -12, 6, 18), c.Secondary);
    Shape(p, c, Polygon({{-3, 6}, {3, 6}, {0, 12}}), c.Mono ? c.Paper : QColor(0xF1, 0xD9, 0xB5));
    Shape(p, c, Rect(-3, -15, 6, 3), c.Accent);
    p.restore();
}

static void Search(QPainter &p, const Palette &c) {
    const QPainterPath handle = Polygon({{18.5, 21.5}, {21.5, 18.5}, {29.5, 26.5}, {26.5, 29.5}});
    // Drawn first, so that the ring covers its upper end.
    Shape(p, c, handle, c.Outline);
    QPainterPath ring;
    ring.addEllipse(QPointF(13, 13), 10, 10);
    Shape(p, c, ring, c.Metal);
    QPainterPath lens;
    lens.addEllipse(QPointF(13, 13), 6.5, 6.5);
    Shape(p, c, lens, c.Mono ? c.Paper : c.Primary.lighter(170));
}

static void Print(QPainter &p, const Palette &c) {
    Shape(p, c, Rect(9, 3, 14, 10), c.Paper);
    QPainterPath body;
    body.addRoundedRect(3, 11, 26, 12, 2.5, 2.5);
    Shape(p, c, body, c.Metal);
    // Comes after the body, so this sheet lies in front of it, while the first one sticks out from
    // behind.
    Shape(p, c, Rect(8, 19, 16, 10), c.Paper);
    Lines(p, c, 11, 21, {23, 26});
    Shape(p, c, Rect(23.5, 14, 3, 2.5), c.Go);
}

static void Folders(QPainter &p, const Palette &c) {
    Shape(p, c, Rect(5, 3, 22, 26), c.Metal);
    for (double y : {6.0, 16.5}) {
        Shape(p, c, Rect(8, y, 16, 8), c.Mono ? c.Paper : c.Metal.lighter(125));
        Shape(p, c, Rect(13, y + 2.5, 6, 2.5), c.Secondary);
    }
}

static void Configuration(QPainter &p, const Palette &c) {
    QPolygonF teeth;
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth * 4; ++i) {
        // There are 32 points, 11.25 degrees apart. The shift by half a step puts the first two at
        // -5.625 and +5.625 degrees, which centres a tooth on the horizontal axis.
        const double angle = (i - 0.5) * M_PI * 2 / (kTeeth * 4);
        // Of every four points two lie on the outer radius and two on the inner, which makes one
        // tooth and one gap.
        const double radius = (i % 4 < 2) ? 14 : 10.5;
        teeth << QPointF(16 + radius * std::cos(angle), 16 + radius * std::sin(angle));
    }
    QPainterPath gear;
    gear.addPolygon(teeth);
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(16, 16), 4.5, 4.5);
    // The hole is cut out of the shape, not painted over it, so the middle stays transparent.
    Shape(p, c, gear.subtracted(hole), c.Metal);
}

static void Exit(QPainter &p, const Palette &c) {
    Shape(p, c, Rect(4, 3, 16, 26), c.Mono ? c.Paper : c.Secondary.darker(135));
    // Primary is black in the monochrome set and would swallow the outline and the knob, so the
    // door is Paper there.
    Shape(p, c, Polygon({{4, 3}, {14, 6}, {14, 29}, {4, 29}}), c.Mono ? c.Paper : c.Primary);
    Shape(p, c, Rect(10, 16, 2.5, 2.5), c.Mono ? c.Outline : c.Paper);
    Shape(p, c, Polygon({{31, 17}, {23, 9}, {23, 13.5}, {15, 13.5}, {15, 20.5}, {23, 20.5}, {23, 25}}),
          c.Accent);
}

// The position decides the file number: the first picture gets FirstId + 1. Inserting one in the
// middle renumbers all that follow, so new pictures belong at the end.
static const std::function<void(QPainter &, const Palette &)> kPictures[] = {
    OpenPacket,   ClosePacket, ConferenceList, PreviousMessage, NextMessage,   Reply,
    EnterMessage, Search,      Print,          Folders,         Configuration, Exit,
};

static QImage Draw(const std::function<void(QPainter &, const Palette &)> &picture, const ButtonSet &set) {
    QImage image(set.Size, set.Size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, !set.Colours.Mono);
    p.scale(set.Size / kDesign, set.Size / kDesign);
    picture(p, set.Colours);
    // Painting has to be finished before the pixels are read and changed below.
    p.end();
    if (set.Colours.Mono) {
        // Monochrome means two inks: anything darker than mid grey is black, the rest white.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Opacity is tested first, because a transparent pixel has grey value 0 and would
                // otherwise turn black.
                if (pixel.alpha() < 128)
                    image.setPixelColor(x, y, Qt::transparent);
                else
                    image.setPixelColor(x, y, qGray(pixel.rgb()) < 128 ? Qt::black : Qt::white);
            }
        }
    }
    return image;
}

int main(int argc, char **argv) {
    // Must be set before the application object is made; it lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Tested after the application object is made, since Qt takes its own options out of argc and
    // argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkbuttons <output dir>\n");
        return 1;
    }
    const Palette standard{QColor(0x1F, 0x2A, 0x36), Qt::white,
                           QColor(0x2F, 0x6F, 0xD0), QColor(0xF2, 0xC1, 0x4E),
                           QColor(0xD8, 0x43, 0x3A), QColor(0x3A, 0xA6, 0x55),
                           QColor(0x9A, 0xA6, 0xB3), false};
    const Palette mono{Qt::black, Qt::white, Qt::black, Qt::white, Qt::black, Qt::black, Qt::white, true};
    const Palette azure{QColor(0x0A, 0x2F, 0x4F), QColor(0xEA, 0xF6, 0xFF),
                        QColor(0x0E, 0x9A, 0xA7), QColor(0xF6, 0x8A, 0x1A),
                        QColor(0xD7, 0x26, 0x3D), QColor(0x7A, 0x4F, 0xC9),
                        QColor(0x5D, 0x7A, 0x99), false};
    const ButtonSet sets[] = {
        {2000, 19, standard}, {2100, 31, standard}, {2200, 19, mono}, {2300, 31, azure}};

    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates the directory together with missing parents, and also succeeds if it already exists.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "mkbuttons: cannot create %s\n", argv[1]);
        return 1;
    }
    for (const ButtonSet &set : sets) {
        int id = set.FirstId;
        for (const auto &picture : kPictures) {
            const QString file = out.filePath(QStringLiteral("%1.png").arg(++id));
            // The first failure ends the run; pictures written before it stay on disk.
            if (!Draw(picture, set).save(file, "PNG")) {
                std::fprintf(stderr, "mkbuttons: cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
