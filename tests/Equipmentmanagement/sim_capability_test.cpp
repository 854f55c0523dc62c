// What a device logged in over the simulator can do, as the build's settings
// steer it: the brand build is a customer profile flag of the settings
// record, and the capability answers follow it when asked, also after the
// login.
#include "record_fixture.h"

#include "comm_texts.h"
#include "model_settings.h"
#include "yddevparamwrap.h"

#include <string>

namespace {

using yd::test::waitUntil;

class SimCapabilitySettingsTest : public rectest::SimRecordTest {
protected:
    void SetUp() override
    {
        SimRecordTest::SetUp();
        YdDevParamWrap::settings() = YdCapabilitySettings();
        YdDevParamWrap::config() = YdCapabilityConfig();
        // The lookup the program installs at start-up: the settings record's
        // customer profile flags.
        yd::comm::setCustomerFlagLookup([](int position) {
            const Model_Settings *s = Model_Settings::instance();
            return s && s->hasCustomerProfileFlag(position);
        });
        setBrand(false);
    }
    void TearDown() override
    {
        setBrand(false);
        yd::comm::setCustomerFlagLookup(nullptr);
        SimRecordTest::TearDown();
    }
    static void setBrand(bool on)
    {
        Model_Settings::instance()->customerProfileFlag[YdDevParamWrap::kBrandProfileFlag] = on ? 1 : 0;
    }
};

TEST_F(SimCapabilitySettingsTest, BrandBuildSteersTheAnswersOfALoggedInDevice)
{
    using Query = bool (YdDevParamWrap::*)() const;
    // "dev_type" carries the device kind in bits 40 to 43 and "LowType" in
    // its low 32 bits.
    const struct Case {
        const char *what;
        QJsonObject config;
        Query query;
        bool off, on;
    } cases[] = {
        {"recorder without the HTTP upgrade bit: every device of the brand upgrades over HTTP",
         QJsonObject{{"kind", "nvr"}, {"device_info", QJsonObject{{"ControlBit", 0}}}},
         &YdDevParamWrap::supportHttpUpgrade, false, true},
        {"recorder with PIR in bit 5 of PageControl2",
         QJsonObject{{"kind", "nvr"}, {"device_info", QJsonObject{{"PageControl2", 0x20}}}},
         &YdDevParamWrap::supportPirRecord, false, true},
        {"recorder with PIR in bit 12 of PageControl2",
         QJsonObject{{"kind", "nvr"}, {"device_info", QJsonObject{{"PageControl2", 0x1000}}}},
         &YdDevParamWrap::supportPirRecord, true, false},
        {"DVR: a limited model of the brand", QJsonObject{{"kind", "dvr"}}, &YdDevParamWrap::isLimitedModel, false,
         true},
        {"recorder of the low-type group: a listed model of the brand",
         QJsonObject{{"kind", "nvr"},
                     {"device_info", QJsonObject{{"dev_type", double((quint64(3) << 40) | (quint64(2) << 24))}}}},
         &YdDevParamWrap::isListedModel, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startSim(c.config));
        DeviceIteminfo d(true);
        setUpRecord(d);
        d.m_channelNum = 4;
        d.login(true, true, QString());
        ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 1; })) << d.m_connStatus;
        const YdDevParamWrap *caps = d.paramWrap();
        ASSERT_NE(caps, nullptr);
        EXPECT_EQ((caps->*c.query)(), c.off) << "standard build";
        // The flag is read when asked: no new login is needed either way.
        setBrand(true);
        EXPECT_EQ((caps->*c.query)(), c.on) << "brand build";
        setBrand(false);
        EXPECT_EQ((caps->*c.query)(), c.off) << "standard build again";
        d.logout(false, false, true, true);
        sim.stop();
    }
}

} // namespace
