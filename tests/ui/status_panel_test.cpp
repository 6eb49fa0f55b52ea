/*
 * Tests a PictureButton and a StatusPanel. The first test loads a named built-in picture set and
 * checks that the shown picture changes as the pointer enters, as the button is held down and as
 * the pointer leaves, and that a click emits clicked once. The second test moves a StatusPanel
 * through a table of states, checking its text, its still picture or animation, and when the retry
 * button shows. It then checks that the retry button emits retryClicked and that only a left press
 * emits leftPressed.
 */
#include "ui/status_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMovie>
#include <QTest>

#include "ui/picture_button.h"

namespace ovelin::ui {
namespace {

TEST(PictureButtonTest, ShowsTheRestHoverAndPressedPictures) {
    QWidget host;
    host.resize(300, 100);
    PictureButton button(&host);
    ASSERT_TRUE(button.setBuiltInPictures("retry_button"));
    // An unknown name makes the load return false.
    EXPECT_FALSE(button.setBuiltInPictures("no_such_button"));
    // Loading the known set again means the checks below start from a successful load, whatever a
    // failed one leaves behind.
    ASSERT_TRUE(button.setBuiltInPictures("retry_button"));
    button.setGeometry(10, 10, 137, 32);
    host.show();
    // The picture follows the geometry set just above (137 x 32), not the picture set's own size.
    EXPECT_EQ(button.currentPicture().size(), QSize(137, 32));
    const QImage rest = button.currentPicture().toImage();

    // The event carries local, window and screen positions, and (5, 5) lies inside the button. The
    // pictures are compared only for being different, so the test holds whatever the artwork looks
    // like.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(15, 15));
    QCoreApplication::sendEvent(&button, &enter);
    const QImage hover = button.currentPicture().toImage();
    EXPECT_NE(hover, rest);
    // setDown presses the button without any mouse event, while the hover state from the enter
    // event is still set.
    button.setDown(true);
    const QImage pressed = button.currentPicture().toImage();
    EXPECT_NE(pressed, hover);
    EXPECT_NE(pressed, rest);
    button.setDown(false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    // Releasing and then leaving must bring back exactly the rest picture, pixel for pixel.
    EXPECT_EQ(button.currentPicture().toImage(), rest);

    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    // With no position given, the click lands at the button's centre.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(StatusPanelTest, StatesPicturesAndTheRetryButtonRule) {
    QWidget window;
    window.resize(810, 540);
    StatusPanel panel(&window);
    window.show();
    // isVisibleTo(&panel) checks the button's own visibility relative to the panel, so the answer
    // still means something after the panel itself is hidden.
    auto retryShown = [&] { return panel.retryButton()->isVisibleTo(&panel); };

    // Starts loading, animated, with the retry button hidden.
    EXPECT_EQ(panel.state(), StatusPanel::State::Loading);
    ASSERT_NE(panel.pictureBox()->movie(), nullptr);
    // The loading animation must have 12 frames and already be running as soon as the panel is
    // built.
    EXPECT_EQ(panel.pictureBox()->movie()->frameCount(), 12);
    EXPECT_EQ(panel.pictureBox()->movie()->state(), QMovie::Running);
    EXPECT_FALSE(retryShown());

    struct Step {
        StatusPanel::State state;
        const char* text;
        QSize picture;
        bool retry;
    };
    // Each row gives a state, its exact label text, the still-picture size, and whether retry
    // shows. An invalid QSize marks a state that shows a movie instead of a pixmap. Failed appears
    // on both sides of Loading, so the table checks that retry hides when loading resumes and
    // comes back on the next failure.
    const Step steps[] = {
        {StatusPanel::State::Maintenance, "服务器正在维护中", QSize(300, 155), false},
        {StatusPanel::State::Withdrawn, "当前内容已下架,内容正在来的路上", QSize(150, 150), false},
        {StatusPanel::State::Failed, "获取系统列表失败,请检查网络或关闭安全软件、防火墙", QSize(300, 155),
         true},
        // A retry left from the failure would reload the catalogue in the middle of these.
        {StatusPanel::State::Loading, "正在获取云端列表,请稍候....", QSize(), false},
        {StatusPanel::State::Failed, "获取系统列表失败,请检查网络或关闭安全软件、防火墙", QSize(300, 155),
         true},
        {StatusPanel::State::Empty, "当前列表没有内容", QSize(300, 155), false},
    };
    for (const Step& step : steps) {
        panel.setState(step.state);
        EXPECT_TRUE(panel.isVisible()) << step.text;
        EXPECT_EQ(panel.textLabel()->text(), QString::fromUtf8(step.text));
        EXPECT_EQ(retryShown(), step.retry) << step.text;
        if (step.picture.isValid()) {
            EXPECT_EQ(panel.pictureBox()->pixmap().size(), step.picture) << step.text;
            // A still picture replaces the movie rather than sitting alongside it.
            EXPECT_EQ(panel.pictureBox()->movie(), nullptr);
        } else {
            EXPECT_NE(panel.pictureBox()->movie(), nullptr);
        }
    }
    // Hidden hides the whole panel and also clears the retry button's own visibility.
    panel.setState(StatusPanel::State::Hidden);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(retryShown());

    int retries = 0;
    QObject::connect(&panel, &StatusPanel::retryClicked, [&retries] { ++retries; });
    panel.setState(StatusPanel::State::Failed);
    QTest::mouseClick(panel.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    int presses = 0;
    QObject::connect(&panel, &StatusPanel::leftPressed, [&presses] { ++presses; });
    // Both presses land at (5, 5) on the panel, but only the left one counts, so one press is
    // expected.
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(&panel, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace ovelin::ui
