// What the user is told while the state cannot be saved.
#include "FileSizeLimit.h"
#include "ReadyModel.h"

#include "App/FileStateStore.h"
#include "Core/AppLanguage.h"

#include <QTemporaryDir>

#include <cerrno>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

class SaveFailureBanner : public ReadyModelTest {
protected:
    void TearDown() override { AppLanguage::choose({ QStringLiteral("en") }); }

    // Signed in with system integration, so that banners count down by themselves.
    AppModel& readyWithCountdowns()
    {
        PersistedState state;
        state.catalog = catalog();
        saveState(state);
        storeCredentials(m_services.credentials());
        AppModel& model = makeModel(true);
        launch();
        letSyncRun();
        endTurn();
        return model;
    }

    QString shown() const { return m_model->banner() ? m_model->banner()->text : QString(); }
};

} // namespace

TEST_F(SaveFailureBanner, ShowsWhileSavesFailWithTheirCauseHidesNothingBehindItAndGoesWhenASaveSucceeds)
{
    AppModel& model = readyWithCountdowns();
    m_services.state->failSaves(SaveFailure { ENOSPC });
    model.startTimer(acmeLogo(), {});
    endTurn();
    ASSERT_TRUE(model.banner());
    const Banner failure = *model.banner();
    EXPECT_EQ(failure.text, u"Quillmoor can't save your changes on this computer: the disk is full.");
    EXPECT_TRUE(failure.isError);
    EXPECT_FALSE(failure.undoEntryKey);

    // It stays as long as saves fail, and no confirmation takes its place: what it would confirm is
    // not kept.
    m_services.scheduler->advance(60s);
    model.setQuickAddText(QStringLiteral("2h acme logo yesterday"));
    ASSERT_TRUE(model.submitQuickAdd());
    model.stopTimer();
    endTurn();
    EXPECT_EQ(model.banner(), failure);

    // The next save that succeeds holds every change since, and the banner goes.
    m_services.state->failSaves(std::nullopt);
    model.startTimer(acmeLogo(), QStringLiteral("again"));
    EXPECT_TRUE(savedAsShown());
    EXPECT_FALSE(model.banner());
    // Banners are shown again, with their countdown.
    model.setQuickAddText(QStringLiteral("1h acme logo yesterday"));
    ASSERT_TRUE(model.submitQuickAdd());
    ASSERT_TRUE(model.banner());
    EXPECT_TRUE(model.banner()->undoEntryKey);
    m_services.scheduler->advance(6s);
    EXPECT_FALSE(model.banner());
}

TEST_F(SaveFailureBanner, TheSameCauseKeepsItsBannerAndAnotherReplacesIt)
{
    AppModel& model = readyWithCountdowns();
    m_services.state->failSaves(SaveFailure { EIO });
    model.startTimer(acmeLogo(), {});
    endTurn();
    EXPECT_EQ(
        shown(), QStringLiteral("Quillmoor can't save your changes on this computer: ") + qt_error_string(EIO) + u'.');
    const QUuid first = model.banner()->id;
    // The same cause again is the same banner; another is a new one.
    model.stopTimer();
    endTurn();
    EXPECT_EQ(model.banner()->id, first);
    m_services.state->failSaves(SaveFailure { EROFS });
    model.startTimer(acmeLogo(), {});
    endTurn();
    EXPECT_EQ(shown(), u"Quillmoor can't save your changes on this computer: the disk is read-only.");
}

TEST_F(SaveFailureBanner, TheCausesReadInTheUsersLanguage)
{
    const struct {
        int error;
        const char* english;
        const char* german;
    } causes[] = {
        { ENOSPC, "the disk is full", "der Datenträger ist voll" },
        { EDQUOT, "the disk is full", "der Datenträger ist voll" },
        { EROFS, "the disk is read-only", "der Datenträger ist schreibgeschützt" },
        { EACCES, "no permission to write to its data folder", "keine Schreibberechtigung für seinen Datenordner" },
        { EPERM, "no permission to write to its data folder", "keine Schreibberechtigung für seinen Datenordner" },
    };
    AppModel& model = ready();
    for (const bool german : { false, true }) {
        AppLanguage::choose({ QString::fromLatin1(german ? "de" : "en") });
        for (const auto& c : causes) {
            m_services.state->failSaves(SaveFailure { c.error });
            model.startTimer(acmeLogo(), QString::number(c.error));
            endTurn();
            EXPECT_EQ(shown(),
                german ? QStringLiteral("Quillmoor kann Ihre Änderungen auf diesem Computer nicht speichern: %1.")
                             .arg(QString::fromUtf8(c.german))
                       : QStringLiteral("Quillmoor can't save your changes on this computer: %1.")
                             .arg(QString::fromUtf8(c.english)))
                << c.error;
            m_services.state->failSaves(std::nullopt);
            model.stopTimer();
            endTurn();
            EXPECT_FALSE(model.banner()) << c.error;
        }
    }
}

TEST_F(SaveFailureBanner, AFullDiskUnderTheRealStateFileIsShownAndTheChangesAreKeptOnceItIsNot)
{
    // The real store, on a disk that takes no file past a few KiB: its journal fails, and so does
    // the whole file written in its place.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    PersistedState state;
    state.catalog = catalog();
    FileStateStore(path).save(state);
    readyOn(std::make_shared<FileStateStore>(path));
    endTurn();

    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.isSet());
    for (int i = 0; i < 40; ++i)
        m_model->startTimer(acmeLogo(), QStringLiteral("notes that fill the journal ").repeated(20));
    endTurn();
    const QString shownWhileFull = shown();
    limit.lift();
    EXPECT_EQ(shownWhileFull,
        QStringLiteral("Quillmoor can't save your changes on this computer: ") + qt_error_string(EFBIG) + u'.');

    m_model->stopTimer();
    endTurn();
    EXPECT_FALSE(m_model->banner());
    EXPECT_EQ(FileStateStore(path).load()->entries, m_model->entries());
}
