#include "display/ChannelRange.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

class ChannelRangeTest : public ::testing::Test {
  protected:
    void readout(const QString& lo, const QString& loText, const QString& hi, const QString& hiText,
                 const QString& diff) {
        EXPECT_EQ(model.loLabel(), lo);
        EXPECT_EQ(model.loText(), loText);
        EXPECT_EQ(model.hiLabel(), hi);
        EXPECT_EQ(model.hiText(), hiText);
        EXPECT_EQ(model.diffText(), diff);
    }

    SettingsModel settings;
    AcquisitionValues values;
    MainWindowModel model;
    ChannelRange range{settings, values, model};
};

TEST_F(ChannelRangeTest, equalHighs_highNamesHigherChannelAndLowTheLowest) {
    for (int k : {1, 4, 6}) {
        settings.ChannelActive[k] = 1;
    }
    values.ChannelVolts = {9, 0.5, 9, 9, -1.25, 9, 0.5, -9};  // inactive ones must not count
    range.UpdateChannelRangeVolts();
    readout("CH4", "-1.25", "CH6", "0.5", "1.75");

    // Equal lows: the lowest-numbered channel is Low.
    values.ChannelVolts[4] = 0.5;
    range.UpdateChannelRangeVolts();
    readout("CH1", "0.5", "CH6", "0.5", "0");
}

TEST_F(ChannelRangeTest, unsortedValues_sortedAcrossManyPasses) {
    settings.ChannelActive.fill(1);
    values.ChannelScaled = {3, 7, -2, 5, 7.25, -2.5, 0, 1};
    range.UpdateChannelRangeScale();
    readout("CH5", "-2.5", "CH4", "7.25", "9.75");
}

TEST_F(ChannelRangeTest, oneActiveChannel_highAndLowSameWithZeroDifference) {
    settings.ChannelActive[3] = 1;
    values.ChannelVolts[3] = -0.125;
    range.UpdateChannelRangeVolts();
    readout("CH3", "-0.125", "CH3", "-0.125", "0");
}

TEST_F(ChannelRangeTest, noActiveChannel_readoutKeepsWhatItShowed) {
    settings.ChannelActive[2] = 1;
    values.ChannelVolts[2] = 4;
    range.UpdateChannelRangeVolts();
    settings.ChannelActive[2] = 2;  // not 1: not in the list
    values.ChannelVolts[2] = 1;
    range.UpdateChannelRangeVolts();
    readout("CH2", "4", "CH2", "4", "0");
}

TEST_F(ChannelRangeTest, menuClicks_switchKindOrOffAndClearEachTime) {
    QAction* volts = model.mnuChannelRangeVolts;
    QAction* scale = model.mnuChannelRangeScale;
    settings.ChannelActive[0] = 1;
    values.ChannelVolts[0] = 2;

    range.mnuChannelRangeScale_Click();
    EXPECT_TRUE(scale->isChecked());
    EXPECT_FALSE(volts->isChecked());
    EXPECT_TRUE(model.readoutVisible());

    range.UpdateChannelRangeScale();
    range.mnuChannelRangeVolts_Click();  // switch kinds at once
    EXPECT_TRUE(volts->isChecked());
    EXPECT_FALSE(scale->isChecked());
    EXPECT_TRUE(model.readoutVisible());
    readout("Low", "", "High", "", "");

    range.UpdateChannelRangeVolts();
    range.mnuChannelRangeVolts_Click();  // the checked item switches it off
    EXPECT_FALSE(volts->isChecked());
    EXPECT_FALSE(scale->isChecked());
    EXPECT_FALSE(model.readoutVisible());
    readout("Low", "", "High", "", "");
}

TEST_F(ChannelRangeTest, wiredToTriggered_sameResultDespiteQtFlippingTheMark) {
    QAction* volts = model.mnuChannelRangeVolts;
    QAction* scale = model.mnuChannelRangeScale;
    QObject::connect(volts, &QAction::triggered, [this] { range.mnuChannelRangeVolts_Click(); });
    QObject::connect(scale, &QAction::triggered, [this] { range.mnuChannelRangeScale_Click(); });

    volts->trigger();
    EXPECT_TRUE(volts->isChecked());
    EXPECT_TRUE(model.readoutVisible());
    scale->trigger();
    EXPECT_FALSE(volts->isChecked());
    EXPECT_TRUE(scale->isChecked());
    scale->trigger();
    EXPECT_FALSE(scale->isChecked());
    EXPECT_FALSE(model.readoutVisible());
}

}  // namespace
}  // namespace quorlin
