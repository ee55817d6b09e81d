// Sound entries: decoding through Qt Multimedia without an audio device (the
// player's playback is switched off), clear failures for bytes the system
// cannot decode, and the preview's sound items and title.

#include "archive/ContentType.h"
#include "preview/CPreviewDlg.h"
#include "preview/SoundPlayer.h"
#include "preview/model/ImageCommands.h"
#include "preview/model/SoundPosition.h"
#include "res/ContextMenus.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

using namespace vm;

namespace {

// MPEG-1 layer III frames at 128 kbit/s and 44.1 kHz (417 bytes each) whose
// side information is all zero: every frame decodes to 1152 samples of
// silence, 26.1 ms.
QByteArray SilentMp3(int frames)
{
    QByteArray bytes;
    for (int f = 0; f < frames; ++f) {
        bytes.append(char(0xFF)).append(char(0xFB)).append(char(0x90)).append(char(0x64));
        bytes.append(QByteArray(413, 0));
    }
    return bytes;
}

QByteArray Junk()
{
    QByteArray bytes;
    for (int i = 0; i < 4000; ++i)
        bytes.append(char((i * 7919) >> 3));
    return bytes;
}

ArchiveEntry Entry(int32_t index, int32_t type)
{
    ArchiveEntry e;
    e.index = index;
    e.size = 100;
    StoreContentType(e, type);
    return e;
}

ByteBuffer Bytes(const QByteArray& b)
{
    return *ByteBuffer::CopyOf(std::span(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())));
}

QStringList ItemTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QString("---") : a->text() + (a->isEnabled() ? "" : " -"));
    return texts;
}

} // namespace

class SoundPlayerTest : public QObject {
    Q_OBJECT

private slots:
    void aSoundTheSystemDecodesHasItsDuration()
    {
        SoundPlayer player;
        player.SetPlaybackEnabled(false);
        player.Play(SilentMp3(40));
        QCOMPARE(player.state(), SoundState::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), SoundState::Finished, 15000);
        // 40 frames of 1152 samples at 44.1 kHz; decoders may drop the
        // first frame or two while they start.
        QVERIFY2(player.durationMs() > 950 && player.durationMs() <= 1045,
            qPrintable(QString::number(player.durationMs())));
        QVERIFY(player.error().isEmpty());
    }

    void bytesTheSystemCannotDecodeFailClearly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("junk") << Junk();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one frame header") << QByteArray("\xFF\xFB\x90\x64", 4);
    }

    void bytesTheSystemCannotDecodeFailClearly()
    {
        QFETCH(QByteArray, bytes);
        SoundPlayer player;
        player.SetPlaybackEnabled(false);
        player.SetDecodeTimeout(10000);
        player.Play(bytes);
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), SoundState::Failed, 15000);
        QVERIFY(!player.error().isEmpty());
        // And the player can go on with the next sound.
        player.Play(SilentMp3(10));
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), SoundState::Finished, 15000);
    }

    void stoppingAndResetting()
    {
        SoundPlayer player;
        player.SetPlaybackEnabled(false);
        player.Play(SilentMp3(200));
        player.Stop();
        QCOMPARE(player.state(), SoundState::Stopped);
        player.Play(Junk());
        player.Reset();
        QCOMPARE(player.state(), SoundState::Stopped);
        QCOMPARE(player.durationMs(), int64_t(0));
        QTest::qWait(50); // nothing arrives from the released decoder
        QCOMPARE(player.state(), SoundState::Stopped);
    }

    void thePreviewOffersPlayAndStopForSoundsAndShowsTheirState()
    {
        QWidget owner;
        CPreviewDlg preview(&owner);
        QVERIFY(preview.Create());
        preview.soundPlayer()->SetPlaybackEnabled(false);

        // Not a sound: no sound items.
        preview.ShowData(Entry(1, Text), Bytes("hello"), 5);
        PopupMenu m = preview.CreateContextMenu();
        const QStringList plain = ItemTexts(m.popup);
        QCOMPARE(plain.mid(0, 4), QStringList({"Export Raw Data...", "---", "Columns", "Header"}));
        QVERIFY(!plain.contains("Play Sound"));

        for (int32_t type : {Sound, Amp}) {
            const QByteArray mp3 = SilentMp3(20);
            preview.ShowData(Entry(7, type), Bytes(mp3), uint32_t(mp3.size()));
            m = preview.CreateContextMenu();
            // After every other item of the popup.
            QCOMPARE(ItemTexts(m.popup), plain + QStringList({"---", "Play Sound", "Stop Sound -"}));
            FindMenuItem(m.popup, ID_SOUND_PLAY)->trigger();
            QVERIFY(preview.windowTitle().endsWith(" - loading the sound"));
            QTRY_VERIFY_WITH_TIMEOUT(preview.windowTitle().contains(" - played 0:00."), 15000);
            QVERIFY(preview.windowTitle().startsWith(
                QString("Preview (# 7 Type: %1 Size: 100)").arg(QString::fromUtf8(ContentTypeName(type).data()))));
        }

        // A sound the system cannot decode says so in the title.
        preview.ShowData(Entry(8, Sound), Bytes(Junk()), 4000);
        QVERIFY(preview.OnCommand(ID_SOUND_PLAY));
        QTRY_VERIFY_WITH_TIMEOUT(preview.windowTitle().contains(" - the sound cannot be played: "), 15000);

        // The next entry starts without the sound's state.
        preview.ShowData(Entry(9, FFNA), Bytes("ffna"), 4);
        QCOMPARE(preview.windowTitle(), QString("Preview (# 9 Type: FFNA Size: 100)"));
        QVERIFY(preview.OnCommand(ID_SOUND_PLAY)); // not a sound: nothing plays
        QCOMPARE(preview.soundPlayer()->state(), SoundState::Stopped);
    }

    void positionTexts()
    {
        QCOMPARE(QString::fromStdString(SoundTimeText(0)), QString("0:00.0"));
        QCOMPARE(QString::fromStdString(SoundTimeText(65321)), QString("1:05.3"));
        QCOMPARE(QString::fromStdString(SoundTimeText(-5)), QString("0:00.0"));
        QCOMPARE(QString::fromStdString(SoundTitleSuffix(SoundState::Playing, 1200, 4000, "")),
            QString(" - playing 0:01.2 / 0:04.0"));
        QCOMPARE(QString::fromStdString(SoundTitleSuffix(SoundState::Stopped, 1200, 4000, "")),
            QString(" - stopped at 0:01.2 / 0:04.0"));
        QCOMPARE(QString::fromStdString(SoundTitleSuffix(SoundState::Stopped, 0, 0, "")), QString());
        QCOMPARE(QString::fromStdString(SoundTitleSuffix(SoundState::Failed, 0, 0, "no decoder")),
            QString(" - the sound cannot be played: no decoder"));
    }
};

QTEST_MAIN(SoundPlayerTest)
#include "sound_player_test.moc"
