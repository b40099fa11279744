// The busy state of the board commands: the caption and the one busy signal
// around the outermost command.
#include "ProtocolFixture.h"

#include "protocol/SystemWord.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class BusyState : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.ready()) << f.statusLines.join('\n').toStdString();
        cmd::hooks().busyChanged = [this](bool busy) {
            changes.push_back(busy);
            busyInside.push_back(cmd::CommandBusy());
        };
        f.captions.clear();
    }

    ProtocolFixture f;
    std::vector<bool> changes;
    std::vector<bool> busyInside;
};

TEST_F(BusyState, EachCommandBeginsAndEndsOnce)
{
    uint16_t word = 0;
    EXPECT_FALSE(cmd::CommandBusy());
    EXPECT_TRUE(cmd::ReadSystemWord(false, word));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // Told while the state already is what it tells.
    EXPECT_EQ(busyInside, (std::vector<bool>{true, false}));
    // A failed command ends as well.
    f.sim().addFault(boardsim::Fault::silent());
    EXPECT_FALSE(cmd::ReadSystemWord(false, word));
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(cmd::CommandBusy());
}

TEST_F(BusyState, CommandInsideAnotherOneTellsNothingOfItsOwn)
{
    {
        cmd::BusyCaption outer;
        EXPECT_TRUE(cmd::CommandBusy());
        {
            cmd::BusyCaption inner;
        }
        EXPECT_TRUE(cmd::CommandBusy());
        EXPECT_EQ(changes, (std::vector<bool>{true}));
    }
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(cmd::CommandBusy());
    // The caption still follows every command.
    EXPECT_EQ(f.captions, QStringList({"Velmora 3 [通信中]", "Velmora 3 [通信中]", "Velmora 3", "Velmora 3"}));
}

} // namespace
