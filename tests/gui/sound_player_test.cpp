// Sound entries: decoding through Qt Multimedia without an audio device (the
// player's playback is switched off), clear failures for bytes the system
// cannot decode, tags cut off before the media framework sees them, long
// sounds that start at once, the preview's sound items and title, and
// switching sounds and entries while they really play.

#include "archive/ContentType.h"
#include "preview/CPreviewDlg.h"
#include "preview/SoundPlayer.h"
#include "preview/SoundSource.h"
#include "preview/model/ImageCommands.h"
#include "preview/model/SoundPosition.h"
#include "res/ContextMenus.h"

#include <QAction>
#include <QAudioDecoder>
#include <QMediaPlayer>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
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

QByteArray Times(const QByteArray& piece, int n)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes.append(piece);
    return bytes;
}

// An empty ID3v2.3 tag: its 10-byte header alone.
const QByteArray kEmptyId3("ID3\x03\x00\x00\x00\x00\x00\x00", 10);

// An APEv2 tag of no items: its header and its footer (size 32, the footer).
QByteArray EmptyApeTag()
{
    const auto record = [](char flagsHigh) {
        QByteArray r("APETAGEX\xD0\x07\x00\x00\x20\x00\x00\x00\x00\x00\x00\x00", 20);
        r.append(QByteArray("\x00\x00\x00", 3)).append(flagsHigh).append(QByteArray(8, 0));
        return r;
    };
    return record(char(0xA0)) + record(char(0x80));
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
    // Decoders released while they decoded (on Windows left to become idle
    // first) are gone before the program ends, as the window waits for them:
    // under Wine a process that exited while one decoded crashed.
    void cleanupTestCase() { QTRY_COMPARE_WITH_TIMEOUT(SoundPlayer::SettlingPipelines(), 0, 15000); }

    void aSoundTheSystemDecodesHasItsDuration_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("bare frames") << SilentMp3(40);
        // Before the tags were cut off, the media framework started over
        // for each of them: 2.9 GB and 2,878 threads in 15 s.
        QTest::newRow("20,000 empty ID3 tags before") << Times(kEmptyId3, 20000) + SilentMp3(40);
        QTest::newRow("APE and ID3v1 tags after, 1,000 of each")
            << SilentMp3(40) + Times(EmptyApeTag() + "TAG" + QByteArray(125, ' '), 1000);
    }

    void aSoundTheSystemDecodesHasItsDuration()
    {
        QFETCH(QByteArray, bytes);
        SoundPlayer player;
        player.SetPlaybackEnabled(false);
        player.Play(bytes);
        QCOMPARE(player.state(), SoundState::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), SoundState::Finished, 15000);
        // 40 frames of 1152 samples at 44.1 kHz; decoders may drop the
        // first frame or two while they start.
        QVERIFY2(player.durationMs() > 950 && player.durationMs() <= 1045,
            qPrintable(QString::number(player.durationMs())));
        QVERIFY(player.error().isEmpty());
    }

    // Decoding a long sound in full first took longer than the time allowed
    // (a 55-minute MP3: "could not be decoded in time"); it starts as soon
    // as its first audio comes out. Without playback, the decoded time is
    // the position.
    void aLongSoundStartsWhileItIsStillDecoding()
    {
        SoundPlayer player;
        player.SetPlaybackEnabled(false);
        QList<int64_t> playingPositions;
        connect(&player, &SoundPlayer::changed, this, [&] {
            if (player.state() == SoundState::Playing)
                playingPositions << player.positionMs();
        });
        const QByteArray fiftyFiveMinutes = SilentMp3(126437);
        player.Play(fiftyFiveMinutes);
        QTRY_VERIFY_WITH_TIMEOUT(player.state() != SoundState::Loading, 15000);
        QCOMPARE(player.state(), SoundState::Playing);
        // Its position moves on while the rest decodes.
        QTRY_VERIFY_WITH_TIMEOUT(playingPositions.size() >= 3 && playingPositions.back() > playingPositions.front(),
            15000);
        QVERIFY2(playingPositions.back() < 55 * 60 * 1000, qPrintable(QString::number(playingPositions.back())));
        player.Stop();
        QCOMPARE(player.state(), SoundState::Stopped);
        QVERIFY(player.error().isEmpty());
    }

    void bytesTheSystemCannotDecodeFailClearly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("junk") << Junk();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one frame header") << QByteArray("\xFF\xFB\x90\x64", 4);
        QTest::newRow("tags and nothing else") << Times(kEmptyId3, 100) + EmptyApeTag();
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

    // Selecting another entry just after a sound began to play crashed the
    // window: Qt's media player, destroyed with its pipeline still setting
    // up the decoder, handled the decoder's pads removed while half
    // destroyed (a segfault in the media plugin, most runs at the first
    // round). The player lets go of its media before it goes.
    void selectingAnotherEntryAsASoundBeginsToPlay()
    {
        QWidget owner;
        CPreviewDlg preview(&owner);
        QVERIFY(preview.Create());
        SoundPlayer* player = preview.soundPlayer();
        const QByteArray sound = SilentMp3(200); // 5.2 s of silence: nothing is heard
        // Switched once it has played a little: more than 0, 100, 200 and
        // 300 ms, three times over.
        for (int round = 0; round < 12; ++round) {
            preview.ShowData(Entry(7, Sound), Bytes(sound), uint32_t(sound.size()));
            QVERIFY(preview.OnCommand(ID_SOUND_PLAY));
            // A sound the system does not play fails once it has started.
            QTRY_VERIFY_WITH_TIMEOUT(player->state() == SoundState::Failed || player->positionMs() > round % 4 * 100,
                15000);
            if (player->state() == SoundState::Failed)
                QSKIP(qPrintable("this machine plays no sound: " + player->error()));
            preview.ShowData(Entry(9, Text), Bytes("hello"), 5);
            QCOMPARE(player->state(), SoundState::Stopped);
            // Its pipeline goes once control is back in the event loop.
            QTRY_VERIFY_WITH_TIMEOUT(player->findChildren<QMediaPlayer*>().isEmpty()
                    && player->findChildren<QAudioDecoder*>().isEmpty(),
                15000);
        }
    }

    // Playing two sounds in a row and then selecting another entry: the
    // pipelines of the sounds replaced (torn down on their own, later) read
    // the player's one buffer, which by then held the next sound or nothing
    // ("QBuffer::seek: Invalid pos"). Each reads bytes of its own now.
    // Sounds of 5 to 10 s, so that their pipelines still read when they are
    // replaced; switched while decoding, as soon as they play, and once they
    // have played a little; then a short sound plays to its end while the
    // pipelines released go. The test fails on Qt's warning.
    void playingSoundsInARowThenAnotherEntry()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QBuffer")));
        QWidget owner;
        CPreviewDlg preview(&owner);
        QVERIFY(preview.Create());
        SoundPlayer* player = preview.soundPlayer();
        // 5.2 s (after an ID3 tag) and 9.9 s, of silence.
        const QByteArray a = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x0A", 10) + QByteArray(10, 0) + SilentMp3(200);
        const QByteArray b = SilentMp3(380);
        const QByteArray shortSound = SilentMp3(20);
        enum Point { WhileDecoding, OnceItPlays, OnceItMoved };
        // Twice over: when a replaced pipeline reads again is up to it.
        for (Point point : {WhileDecoding, OnceItPlays, OnceItMoved, WhileDecoding, OnceItPlays, OnceItMoved}) {
            for (int play = 0; play < 3; ++play) {
                if (play == 0)
                    preview.ShowData(Entry(7, Sound), Bytes(a), uint32_t(a.size()));
                else if (play == 2)
                    preview.ShowData(Entry(8, Sound), Bytes(b), uint32_t(b.size()));
                QVERIFY(preview.OnCommand(ID_SOUND_PLAY));
                if (point == WhileDecoding) {
                    QCOMPARE(player->state(), SoundState::Loading);
                    continue;
                }
                QTRY_VERIFY_WITH_TIMEOUT(player->state() != SoundState::Loading, 15000);
                if (player->state() == SoundState::Failed)
                    QSKIP(qPrintable("this machine plays no sound: " + player->error()));
                QCOMPARE(player->state(), SoundState::Playing);
                if (point == OnceItMoved) {
                    QTRY_VERIFY_WITH_TIMEOUT(player->state() == SoundState::Failed || player->positionMs() > 0, 15000);
                    if (player->state() == SoundState::Failed)
                        QSKIP(qPrintable("this machine plays no sound: " + player->error()));
                }
            }
            preview.ShowData(Entry(9, Text), Bytes("hello"), 5);
            QCOMPARE(player->state(), SoundState::Stopped);
            preview.ShowData(Entry(10, Sound), Bytes(shortSound), uint32_t(shortSound.size()));
            QVERIFY(preview.OnCommand(ID_SOUND_PLAY));
            QTRY_VERIFY_WITH_TIMEOUT(player->state() == SoundState::Finished || player->state() == SoundState::Failed,
                15000);
            if (player->state() == SoundState::Failed)
                QSKIP(qPrintable("this machine plays no sound: " + player->error()));
        }
        preview.ShowData(Entry(9, Text), Bytes("hello"), 5);
        QTRY_VERIFY_WITH_TIMEOUT(
            player->findChildren<QMediaPlayer*>().isEmpty() && player->findChildren<QAudioDecoder*>().isEmpty(), 15000);
    }

    // Qt's Media Foundation backend reads a sound's buffer through an object
    // of its own that may go later than the decoder or player (under Wine, a
    // crash in the media plugin when the buffer went with them): a released
    // buffer stays until its last reader is gone, and no longer.
    void aReleasedSourceStaysWhileItIsRead()
    {
        QPointer<SoundSource> unread = new SoundSource("abc");
        unread->Release();
        QVERIFY(unread.isNull());

        QPointer<SoundSource> read = new SoundSource("abc");
        auto* reader = new QObject;
        auto* otherReader = new QObject;
        connect(read.data(), &QIODevice::readyRead, reader, [] {});
        connect(read.data(), &QIODevice::readyRead, otherReader, [] {});
        read->Release();
        delete reader;
        QCoreApplication::sendPostedEvents();
        QVERIFY(!read.isNull());
        QCOMPARE(read->readAll(), QByteArray("abc"));
        delete otherReader;
        QTRY_VERIFY(read.isNull());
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
