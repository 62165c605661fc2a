/*
 * Builds the non-modal about window: a fixed-size white dialog whose labels are placed from twip
 * coordinates converted to pixels, and a picture painted into an image once, when the window is
 * made. The picture is drawn in layers: sky gradient, fixed stars, the earth's limb over the lower
 * part, then the satellite, each layer covering the ones before it. The constructor takes the
 * version line, licence location and disclaimer from the three Info* text functions.
 * ShowInfoWindow keeps one window per owner by looking for an existing Info child before making a
 * new one, and centres the window only when it first makes it.
 */
#include "app/about_window.h"

#include <cmath>
#include <cstdint>

#include <QDate>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QScreen>

#include "app/light_palette.h"
#include "palux_version.h"

namespace palux {
namespace {

// Twips become pixels by integer division, so any remainder is dropped: 255 twips give 17 pixels
// and 3615 give 241. At 96 pixels per inch and 1440 twips per inch there are 15 twips to a pixel.
constexpr int kInfoTwipsPerPixel = 15;

// A rectangle given in twips (left, top, width, height), in pixels.
QRect Twips(int left, int top, int width, int height) {
    // Each value is divided on its own: Twips(120, 120, 3615, 375) gives the pixel rectangle (8,
    // 8, 241, 25).
    return {left / kInfoTwipsPerPixel, top / kInfoTwipsPerPixel, width / kInfoTwipsPerPixel, height / kInfoTwipsPerPixel};
}

// If the system lacks this family, Qt substitutes another font, so the text may come out wider or
// narrower than its twip box.
constexpr char kFontFamily[] = "Liberation Sans";

const QColor kWhite(255, 255, 255);
const QColor kGrey(128, 128, 128);
const QColor kLinkBlue(0, 0, 255);

// The sizes used are fractional (8.25, 13.5), hence setPointSizeF; bold and underline are off
// unless asked for.
QFont LabelFont(double points, bool bold = false, bool underline = false) {
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// Each label is a child of `parent`, which owns and deletes it. Plain text format keeps a '<' in
// the text from being read as markup, and top-left alignment puts the text at the box's origin, as
// the twip layout expects.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                  const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A QLabel draws its text in the palette's WindowText role, so changing that role on a copy of the
// label's palette recolours only this label.
void SetTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Fixed stars: a small linear congruential sequence, so every drawing is the same.
void DrawStars(QPainter& p, int width, int height) {
    // The seed is reset on every call, so every picture gets the same 90 stars in the same places.
    std::uint32_t seed = 20160523u;
    auto next = [&seed] {
        // A linear congruential step modulo 2^32 through unsigned wrap-around; the low bits of
        // such a sequence repeat with short periods, so next() drops the lowest 8.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int k = 0; k < 90; ++k) {
        // x and y are taken in separate statements, so the calls to next() always run in the same
        // order and give the same pattern.
        const int x = static_cast<int>(next() % static_cast<std::uint32_t>(width));
        const int y = static_cast<int>(next() % static_cast<std::uint32_t>(height));
        // Shade runs from 130 to 255; blue gets 20 more, capped at 255, which gives the stars a
        // faint blue cast.
        const int shade = 130 + static_cast<int>(next() % 126u);
        p.setPen(QColor(shade, shade, std::min(255, shade + 20)));
        p.drawPoint(x, y);
        // About one star in nine passes this test.
        if (next() % 9u == 0) {  // a few brighter ones with a small cross
            p.drawPoint(x - 1, y);
            p.drawPoint(x + 1, y);
            p.drawPoint(x, y - 1);
            p.drawPoint(x, y + 1);
        }
    }
}

// The earth as a large disc below the picture, with a thin glowing atmosphere.
void DrawEarthLimb(QPainter& p, int width, int height) {
    // With the radius 1.6 times the width and the centre that far below, the disc's top lies at
    // 0.7 of the height, so the earth fills the lowest 30%. For the 300 by 218 picture the
    // constructor asks for, the radius is 480 and the centre is about (105, 632.6), which puts the
    // top at 152.6.
    const double radius = width * 1.6;
    const QPointF centre(width * 0.35, height + radius - height * 0.30);
    QRadialGradient glow(centre, radius + 14);
    // The glow keeps its colour from the centre to 2 px inside the rim, then fades to clear 14 px
    // outside it. The ground disc drawn next covers the inside, so only the ring around the rim
    // shows.
    glow.setColorAt((radius - 2) / (radius + 14), QColor(90, 170, 255, 200));
    glow.setColorAt(1.0, QColor(20, 40, 90, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, radius + 14, radius + 14);
    // The ground's brightest point is set above and to the right of the disc's centre, close under
    // the visible limb, so the lit part faces the sky.
    QRadialGradient ground(QPointF(centre.x() + radius * 0.2, centre.y() - radius * 0.9), radius * 1.3);
    ground.setColorAt(0.0, QColor(70, 140, 210));
    ground.setColorAt(0.6, QColor(25, 70, 140));
    ground.setColorAt(1.0, QColor(8, 25, 60));
    p.setBrush(ground);
    p.drawEllipse(centre, radius, radius);
    // A few pale cloud bands along the limb.
    p.setPen(QPen(QColor(235, 240, 250, 90), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 4; ++k) {
        const double r = radius - 8 - 9 * k;
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The first band therefore runs from 78 to 84 degrees, just right of the disc's top, and
        // each inner band starts 5 degrees further on and is 2 degrees longer.
        p.drawArc(box, (78 + 5 * k) * 16, (6 + 2 * k) * 16);
    }
}

// One solar wing: cells in a dark blue grid on a thin frame.
void DrawSolarWing(QPainter& p, const QRectF& wing) {
    // The diagonal gradient darkens the cells from the top-left corner to the bottom-right one.
    QLinearGradient cells(wing.topLeft(), wing.bottomRight());
    cells.setColorAt(0.0, QColor(40, 60, 150));
    cells.setColorAt(1.0, QColor(15, 25, 80));
    p.setPen(QPen(QColor(180, 180, 190), 1.2));
    p.setBrush(cells);
    p.drawRect(wing);
    p.setPen(QPen(QColor(110, 140, 220, 160), 0.8));
    const int columns = 5;
    const int rows = 3;
    // Starting at 1 and stopping before the count draws only the inner lines, 4 vertical and 2
    // horizontal, which split the wing into 5 by 3 cells; the rectangle drawn above forms the
    // outer frame.
    for (int c = 1; c < columns; ++c) {
        const double x = wing.left() + wing.width() * c / columns;
        p.drawLine(QPointF(x, wing.top()), QPointF(x, wing.bottom()));
    }
    for (int r = 1; r < rows; ++r) {
        const double y = wing.top() + wing.height() * r / rows;
        p.drawLine(QPointF(wing.left(), y), QPointF(wing.right(), y));
    }
}

// A small cube satellite with two wings and a whip antenna, centred at `c`.
void DrawSatellite(QPainter& p, const QPointF& c, double size) {
    // save and translate let the shape be drawn around the origin; the restore at the end undoes
    // the move and the 12 degree tilt, so later drawing is unaffected.
    p.save();
    p.translate(c);
    p.rotate(-12);
    const double half = size / 2;
    // Each wing is 2.3 sizes long and 0.64 high, and stands 0.3 size clear of the body; the struts
    // bridge that gap.
    const QRectF leftWing(-half - 2.6 * size, -0.32 * size, 2.3 * size, 0.64 * size);
    const QRectF rightWing(half + 0.3 * size, -0.32 * size, 2.3 * size, 0.64 * size);
    p.setPen(QPen(QColor(170, 170, 175), 2));
    // Struts are drawn before the wings and body, so those cover the strut ends.
    p.drawLine(QPointF(leftWing.right(), 0), QPointF(-half, 0));
    p.drawLine(QPointF(half, 0), QPointF(rightWing.left(), 0));
    DrawSolarWing(p, leftWing);
    DrawSolarWing(p, rightWing);
    // Body: gold foil with a lit face and a shadowed side.
    QLinearGradient foil(QPointF(-half, -half), QPointF(half, half));
    foil.setColorAt(0.0, QColor(250, 215, 120));
    foil.setColorAt(1.0, QColor(170, 120, 40));
    p.setPen(QPen(QColor(90, 70, 30), 1));
    p.setBrush(foil);
    p.drawRect(QRectF(-half, -half, size, size));
    // The top and side faces are offset 0.3 size right and 0.25 size up, an oblique view that
    // makes the square body look like a cube.
    QPolygonF top{QPointF(-half, -half), QPointF(-half + 0.3 * size, -half - 0.25 * size),
                  QPointF(half + 0.3 * size, -half - 0.25 * size), QPointF(half, -half)};
    p.setBrush(QColor(255, 235, 170));
    p.drawPolygon(top);
    QPolygonF side{QPointF(half, -half), QPointF(half + 0.3 * size, -half - 0.25 * size),
                   QPointF(half + 0.3 * size, half - 0.25 * size), QPointF(half, half)};
    p.setBrush(QColor(140, 95, 30));
    p.drawPolygon(side);
    // Camera lens and antenna.
    p.setBrush(QColor(30, 30, 40));
    p.drawEllipse(QPointF(0, 0.1 * size), 0.16 * size, 0.16 * size);
    p.setPen(QPen(QColor(220, 220, 225), 1.5));
    // The antenna leans up and to the right from just above the top face; its red tip is a 2.2 px
    // dot whatever the size.
    p.drawLine(QPointF(0.1 * size, -half - 0.12 * size), QPointF(0.55 * size, -half - 1.3 * size));
    p.setBrush(QColor(220, 60, 50));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(0.55 * size, -half - 1.3 * size), 2.2, 2.2);
    p.restore();
}

}  // namespace

QString InfoVersionLine() {
    // The date is parsed as ISO and printed through QLocale::c(), so the month name is English
    // whatever the system locale is.
    const QDate released = QDate::fromString(QStringLiteral(PALUX_RELEASE_DATE), Qt::ISODate);
    return QStringLiteral("Version ") + QStringLiteral(PALUX_VERSION) + QStringLiteral("    (") +
           QLocale::c().toString(released, QStringLiteral("d MMMM yyyy")) + QStringLiteral(")");
}

QString InfoLicenceText() {
    return QStringLiteral(
        "Licence text: www.gnu.org/licenses/gpl-3.0.html, on Debian /usr/share/common-licenses/GPL-3");
}

QString InfoDisclaimer() {
    return QStringLiteral(
        "THE PALUX TELEMETRY DECODER IS OFFERED AS IS, FOR USE BY RADIO AMATEURS AND STUDENTS, "
        "WITH NO WARRANTY OF ANY KIND: NEITHER OF MERCHANTABILITY NOR OF FITNESS FOR ANY PURPOSE, "
        "STATED OR IMPLIED. THE DECODED VALUES MAY BE MISTAKEN, AND YOU USE THEM AT YOUR OWN RISK. "
        "ITS AUTHORS ACCEPT NO LIABILITY FOR ANY DAMAGE OR LOSS OF ANY SORT, WHETHER DIRECT, "
        "INDIRECT OR CONSEQUENTIAL, THAT ARISES FROM USING THIS PROGRAM, FROM BEING UNABLE TO USE "
        "IT, OR FROM RELYING ON WHAT IT SHOWS OR WRITES.");
}

// Format_RGB32 has no alpha, and the sky fill covers every pixel before anything else is drawn.
// Antialiasing smooths the discs, arcs and thin grid lines.
QImage DrawInfoPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(QPointF(0, 0), QPointF(0, height));
    sky.setColorAt(0.0, QColor(2, 4, 18));
    sky.setColorAt(1.0, QColor(12, 22, 55));
    p.fillRect(image.rect(), sky);
    DrawStars(p, width, height);
    DrawEarthLimb(p, width, height);
    DrawSatellite(p, QPointF(width * 0.52, height * 0.40), height * 0.15);
    // Painting is finished before the image is returned, while the painter is still bound to it.
    p.end();
    return image;
}

// CustomizeWindowHint with only the title and close hints gives a title bar with a close button
// and no minimise or maximise buttons; the last hint asks Windows for a frame that cannot be
// resized.
Info::Info(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(QStringLiteral("Info"));
    // Non-modal, so the main window stays usable while this one is open.
    setModal(false);
    // 8475 by 4995 twips is 565 by 333 pixels.
    setFixedSize(8475 / kInfoTwipsPerPixel, 4995 / kInfoTwipsPerPixel);
    setSizeGripEnabled(false);
    setPalette(LightPalette(kWhite));
    // Auto-fill makes Qt paint this window's background from the palette set above.
    setAutoFillBackground(true);

    const QFont normal = LabelFont(8.25);
    Label1 = MakeLabel(this, "Label1", QStringLiteral("PALUX Telemetry Decoder"), Twips(120, 120, 3615, 375),
                       LabelFont(13.5));
    Label3 = MakeLabel(this, "Label3", QStringLiteral("PALUX ground station team"), Twips(120, 600, 3255, 255),
                       normal);
    // Free software: the licence by its SPDX name, and where its text is.
    Label10 = MakeLabel(this, "Label10", QStringLiteral("Licence: GPL-3.0-or-later"), Twips(120, 840, 3255, 255),
                        normal);
    Label8 = MakeLabel(this, "Label8", QStringLiteral("QX7VB"), Twips(120, 1080, 735, 255), LabelFont(8.25, true));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips(120, 1440, 3495, 615));
    // The geometry is relative to Frame1, its parent, so these twips place the line inside the
    // group box, centred across it by the next line.
    Label2 = MakeLabel(Frame1, "Label2", InfoVersionLine(), Twips(120, 240, 3135, 255), normal);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Label6 = MakeLabel(this, "Label6", QStringLiteral("Homepage:"), Twips(120, 2280, 855, 255), normal);
    Label7 = MakeLabel(this, "Label7", QStringLiteral("e-mail:"), Twips(120, 2520, 615, 255), normal);
    Label4 = MakeLabel(this, "Label4", QStringLiteral("www.palux.example.org"), Twips(1080, 2280, 1815, 255),
                       LabelFont(8.25, false, true));
    Label5 = MakeLabel(this, "Label5", QStringLiteral("palux@example.org"), Twips(1080, 2520, 1815, 255),
                       LabelFont(8.25, false, true));
    // Blue and underlined like links; they are plain text labels and only look like links.
    SetTextColour(Label4, kLinkBlue);
    SetTextColour(Label5, kLinkBlue);

    Label12 = MakeLabel(this, "Label12", InfoLicenceText(), Twips(120, 2820, 3615, 480), normal);
    // Word wrap lets the long text break within its fixed box instead of running past its width.
    Label12->setWordWrap(true);

    Label11 = MakeLabel(this, "Label11", InfoDisclaimer(), Twips(120, 3360, 8295, 1455), normal);
    Label11->setWordWrap(true);
    SetTextColour(Label11, kGrey);

    // The picture takes the right side, at (256, 0) and 300 by 218 pixels, and is drawn at exactly
    // that size, so the label shows it whole and unscaled.
    const QRect picture = Twips(3840, 0, 4500, 3270);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(picture);
    Image1->setPixmap(QPixmap::fromImage(DrawInfoPicture(picture.width(), picture.height())));
}

Info* ShowInfoWindow(QWidget* owner) {
    // Only direct children are searched, and the window is made with `owner` as its parent, so a
    // later call finds it. With no owner, nothing is searched and each call makes a new window.
    auto* info = owner ? owner->findChild<Info*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!info) {
        info = new Info(owner);
        // Centred on the screen the first time it opens.
        QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        // With no screen to centre on, the window stays where Qt puts it.
        if (screen) {
            QRect frame = info->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            info->move(frame.topLeft());
        }
    }
    // Showing, raising and activating in turn bring a hidden or covered window to the front and
    // give it focus.
    info->show();
    info->raise();
    info->activateWindow();
    return info;
}

}  // namespace palux
