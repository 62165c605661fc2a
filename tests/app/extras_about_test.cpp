// The about window: texts, layout and that it never blocks.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include "app/about_window.h"

using namespace palux;

// Each slot builds its own Info or calls the free helpers directly, so the tests share no state
// and can run in any order.
class ExtrasAboutTest : public QObject {
    Q_OBJECT
private slots:
    // Besides the exact version text, the version label must sit inside Frame1 and be centred
    // horizontally. The alignment is a bit test, so extra vertical alignment flags still pass.
    void versionLineIsExact() {
        Info info;
        QCOMPARE(info.Label2->text(), QString("Version 0.2    (23 May 2016)"));
        QCOMPARE(info.Label2->parentWidget(), static_cast<QWidget*>(info.Frame1));
        QVERIFY(info.Label2->alignment() & Qt::AlignHCenter);
        QCOMPARE(info.windowTitle(), QString("Info"));
        QCOMPARE(info.Label1->text(), QString("PALUX Telemetry Decoder"));
        QCOMPARE(info.Label6->text(), QString("Homepage:"));
        QCOMPARE(info.Label7->text(), QString("e-mail:"));
    }

    // The program is free software: the window names its licence and where
    // the licence's text is, and claims no reserved rights.
    void licenceIsNamedWithItsText() {
        Info info;
        QCOMPARE(info.Label10->text(), QString("Licence: GPL-3.0-or-later"));
        QVERIFY(info.Label12->text().contains("www.gnu.org/licenses/gpl-3.0.html"));
        QVERIFY(info.Label12->text().contains("/usr/share/common-licenses/GPL-3"));
        // findChildren walks every QLabel under the window, including those nested in Frame1, so a
        // label added later is covered too. Its object name is printed on failure to say which
        // one.
        for (QLabel* label : info.findChildren<QLabel*>()) {
            QVERIFY2(!label->text().contains("reserved", Qt::CaseInsensitive), qPrintable(label->objectName()));
        }
        // Two lines at most, within the room between the e-mail and the disclaimer, left of the picture.
        const QFontMetrics metrics(info.Label12->font());
        // The 10000-pixel height acts as an unbounded box. boundingRect wraps the text at the
        // label's own width and reports the height the text really needs, which must then fit the
        // label's fixed height.
        const QRect needed = metrics.boundingRect(QRect(0, 0, info.Label12->width(), 10000), Qt::TextWordWrap,
                                                  info.Label12->text());
        QVERIFY(needed.height() <= info.Label12->height());
        // Geometries are in parent coordinates, so these comparisons hold only while Label12,
        // Label5, Label11 and Image1 share one parent.
        QVERIFY(info.Label12->geometry().top() >= info.Label5->geometry().bottom());
        QVERIFY(info.Label12->geometry().bottom() < info.Label11->geometry().top());
        QVERIFY(info.Label12->geometry().right() < info.Image1->geometry().left());
    }

    void disclaimerIsOneCapitalParagraphOf485Characters() {
        Info info;
        const QString text = info.Label11->text();
        // The length of 485 and equality with its own upper-case form together pin the disclaimer:
        // any lower-case letter, or any character added or removed, fails.
        QCOMPARE(text.size(), 485);
        QCOMPARE(text, text.toUpper());
        QVERIFY(!text.contains('\n'));
        for (const char* word : {"WARRANTY", "MERCHANTABILITY", "FITNESS", "LIABILITY", "DAMAGE"})
            QVERIFY2(text.contains(word), word);
        // The grey is read from the label's palette through the WindowText role.
        QCOMPARE(info.Label11->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    }

    void layoutFollowsTheTwipsGrid() {
        Info info;
        // Minimum equal to maximum means the window cannot be resized, which is why the geometries
        // below can be checked as fixed pixel rectangles.
        QCOMPARE(info.size(), QSize(565, 333));
        QCOMPARE(info.minimumSize(), info.maximumSize());
        QCOMPARE(info.Image1->geometry(), QRect(256, 0, 300, 218));
        QVERIFY(!info.Image1->pixmap().isNull());
        QCOMPARE(info.Label11->geometry(), QRect(8, 224, 553, 97));
        QCOMPARE(info.Frame1->geometry(), QRect(8, 96, 233, 41));
        QCOMPARE(info.Label4->geometry(), QRect(72, 152, 121, 17));
        QCOMPARE(info.palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(info.Label4->font().underline());
        QVERIFY(info.Label8->font().bold());
        QVERIFY(!(info.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(info.windowFlags() & Qt::WindowMaximizeButtonHint));
        // Every label's text fits its box on one line, except the wrapped disclaimer.
        for (QLabel* label : {info.Label1, info.Label2, info.Label3, info.Label4, info.Label5, info.Label6,
                              info.Label7, info.Label8, info.Label10}) {
            const QFontMetrics metrics(label->font());
            // horizontalAdvance measures the unwrapped width, so a label passes only if its text
            // fits on a single line in its current font.
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), qPrintable(label->objectName()));
        }
        const QFontMetrics metrics(info.Label11->font());
        const QRect needed = metrics.boundingRect(QRect(0, 0, info.Label11->width(), 10000), Qt::TextWordWrap,
                                                  info.Label11->text());
        QVERIFY(needed.height() <= info.Label11->height());
    }

    void pictureIsDrawnNotBlank() {
        // Sampling every third pixel in both directions (100 x 73 samples) keeps the loop cheap.
        // Requiring over 50 distinct colours still rules out a flat or near-flat fill.
        const QImage picture = DrawInfoPicture(300, 218);
        QCOMPARE(picture.size(), QSize(300, 218));
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 3)
            for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
        QVERIFY(colours.size() > 50);
        // A second call must give an identical image, so the drawing cannot depend on randomness
        // or the clock.
        QCOMPARE(DrawInfoPicture(300, 218), picture);  // the same every time
    }

    void showingIsNonModalAndKeepsOneInstance() {
        QWidget owner;
        owner.show();
        // The same pointer must come back from the second call and again after close. Closing
        // therefore only hides the window, and the old object is shown again.
        Info* first = ShowInfoWindow(&owner);
        QVERIFY(first->isVisible());
        QVERIFY(!first->isModal());
        // No active modal widget and an owner that stays enabled are what non-modal means here.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(owner.isEnabled());
        Info* second = ShowInfoWindow(&owner);
        QCOMPARE(second, first);
        // Counting Info children of the owner shows the window is parented to it and that the
        // second call made no new one.
        QCOMPARE(owner.findChildren<Info*>().size(), 1);
        first->close();
        QVERIFY(!first->isVisible());
        QCOMPARE(ShowInfoWindow(&owner), first);
        QVERIFY(first->isVisible());
    }
};

QTEST_MAIN(ExtrasAboutTest)
#include "extras_about_test.moc"
