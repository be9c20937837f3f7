// The libhalyx stand-in's survey: survey files laid out as the platform library lays out its
// results, the built-in sample, and how records and the table are handed out.
#include "platform/site_survey.h"
#include "platform/survey_records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace
{

constexpr char VARIABLE[] = "PLATFORM_STANDIN_SURVEY";

// Each test gets its own fixture object and so its own file, which start overwrites for every case
// within the test. The fixture does not stop a survey; a test that starts one does that itself.
class StandinSurvey : public testing::Test
{
protected:
	void SetUp() override
	{
		// mkstemp writes the final name into this array, so it cannot be a string constant.
		char templ[] = "/tmp/standin-survey-XXXXXX";
		const int fd = mkstemp(templ);
		ASSERT_GE(fd, 0);
		// Only the reserved name is needed; start opens the file again by its path.
		close(fd);
		path = templ;
	}
	void TearDown() override
	{
		// The variable belongs to the whole process: left set, it would point later tests at a
		// file that the next line deletes.
		unsetenv(VARIABLE);
		unlink(path.c_str());
	}
	// Starts a survey of the given file text; the result is SS_Start's.
	int start(const std::string &json)
	{
		// The temporary stream is destroyed at the end of this statement, which flushes and closes
		// the file before SS_Start reads it. Truncating keeps the tail of a longer earlier text
		// from staying behind.
		std::ofstream(path, std::ios::binary | std::ios::trunc) << json;
		setenv(VARIABLE, path.c_str(), 1);
		return SS_Start();
	}
	// Also used by the test of bad files, which expects this path in the message.
	std::string path;
};

// Each case is a survey with a single access point, read back through one getter, so a value that
// lands in the wrong field or bit shows up as a wrong number.
TEST_F(StandinSurvey, FieldsLandWhereTheRecordLayoutSaysTheyAre)
{
	const struct {
		const char *name;
		// The JSON object of one access point; the loop puts the survey around it.
		const char *accessPoint;
		// Getters for several fields pack them into one number, each at its own shift, so that one
		// comparison covers them all.
		std::function<uint32_t(const SS_BssRecord &)> field;
		// Worked out by hand from the layout. The rates 1, 5.5 and 54 are bits 0, 2 and 11, hence
		// 0x0805; the powers 20 for channel 1 and 255 for channel 180 read back as 0x14ff from the
		// first and last entries.
		uint32_t expected;
	} cases[] = {
	        {"frequency from the channel", R"({"channel": 6})",
	         [](const SS_BssRecord &r) { return r.frequency; }, 2437},
	        {"frequency of channel 14", R"({"channel": 14})",
	         [](const SS_BssRecord &r) { return r.frequency; }, 2484},
	        {"frequency given", R"({"channel": 6, "frequency": 5180})",
	         [](const SS_BssRecord &r) { return r.frequency; }, 5180},
	        {"not the reference by default", "{}",
	         [](const SS_BssRecord &r) { return r.notReference; }, 1},
	        {"reference", R"({"reference": true})",
	         [](const SS_BssRecord &r) { return r.notReference; }, 0},
	        {"raw notReference", R"({"notReference": 200})",
	         [](const SS_BssRecord &r) { return r.notReference; }, 200},
	        {"flags by name", R"({"flags": ["powerConstraint", "quorlPower", "country"]})",
	         [](const SS_BssRecord &r) { return r.flags; }, 0x43},
	        {"power values", R"({"powerConstraint": 3, "quorlPower": 17})",
	         [](const SS_BssRecord &r) { return r.powerConstraint << 8 | r.quorlPower; },
	         0x0311},
	        {"proxyArp true sets both bytes", R"({"proxyArp": true})",
	         [](const SS_BssRecord &r) { return r.proxyArp << 8 | r.proxyArpFlags; }, 0x0140},
	        {"raw proxy ARP bytes", R"({"proxyArp": 7, "proxyArpFlags": 191})",
	         [](const SS_BssRecord &r) { return r.proxyArp << 8 | r.proxyArpFlags; }, 0x07bf},
	        {"security by names", R"({"security": {"multicast": "CCMP", "unicast": ["TKIP"],
		  "unicastWep": ["TOVIK"], "akm": ["WPA2_ZOREV"]}})",
	         [](const SS_BssRecord &r) { return r.security; },
	         4 | 1u << 7 | 1u << 18 | 1u << 29},
	        {"group cipher by number", R"({"security": {"multicast": 12}})",
	         [](const SS_BssRecord &r) { return r.security; }, 12},
	        {"warnings by name", R"({"warningFlags": ["lowRate", "beaconInterval"]})",
	         [](const SS_BssRecord &r) { return r.warningFlags; }, 0x100001},
	        {"access category warnings by slot",
	         R"({"acWarningFlags": {"0": ["aifsn"], "3": ["ecwMax", "txopLimit"]}})",
	         [](const SS_BssRecord &r) { return r.acWarningFlags; }, 0xc001},
	        {"rates in Mb/s, 5.5 and 5 alike", R"({"basicRateMap": [1, 5.5, 54]})",
	         [](const SS_BssRecord &r) { return r.basicRateMap; }, 0x0805},
	        {"raw rate map", R"({"optionalRateMap": 65535})",
	         [](const SS_BssRecord &r) { return r.optionalRateMap; }, 0xffff},
	        {"access category parts", R"({"acParams": [{}, {"ac": "Voice", "aifsn": 2,
		  "admissionControl": true, "ecwMin": 2, "ecwMax": 3, "txopLimit": 47}]})",
	         [](const SS_BssRecord &r) {
		         // Slot 1, because the first entry in the JSON is empty. Voice is ACI 3 (0x60),
		         // admission control adds 0x10 and AIFSN 2 makes 0x72; ECWmax 3 over ECWmin 2 is
		         // 0x32; a TXOP limit of 47 is 0x2f.
		         const AcParamRecord &ac = r.acParams[1];
		         return ac.aciAifsn << 24 | ac.ecw << 16 | ac.txopLimit;
	         },
	         0x7232002f},
	        {"channel power bytes", R"({"channelPower": [[1, 20], [180, 255]]})",
	         [](const SS_BssRecord &r) { return r.channelPower[0] << 8 | r.channelPower[179]; },
	         0x14ff},
	        {"the other counters",
	         R"({"bssLostCount": 9, "quorlVersion": 2, "observationCount": 60})",
	         [](const SS_BssRecord &r) {
		         // 9, 2 and 60 give 0x09, 0x02 and 0x3c.
		         return r.bssLostCount << 16 | r.quorlVersion << 8 | r.observationCount;
	         },
	         0x9023c},
	        {"neighbour entry", R"({"neighbors": [{}, {"apIndex": 3, "figureA": -40,
		  "figureB": -70, "seenCount": 18}]})",
	         [](const SS_BssRecord &r) {
		         // The entry must be found at its own place in the list, and both negative figures
		         // must keep their sign; otherwise the getter returns 0, which cannot pass for the
		         // expected 18.
		         const NeighborEntry *n = findNeighbor(&r, 3);
		         return n == &r.neighbors[1] && n->figureA == -40 && n->figureB == -70
		                        ? n->seenCount
		                        : 0;
	         },
	         18},
	        {"unused neighbour entries describe no access point",
	         R"({"neighbors": [{"apIndex": 0}]})",
	         [](const SS_BssRecord &r) {
		         // Index 0 is a real access point, so an unused entry needs a value of its own:
		         // entry 1, absent from the JSON, reads 0xffff while entry 0 keeps its given 0.
		         return r.neighbors[1].apIndex << 16 | r.neighbors[0].apIndex;
	         },
	         0xffff0000},
	        {"hex text for a raw value", R"({"warningFlags": "0xFFE00000"})",
	         [](const SS_BssRecord &r) { return r.warningFlags; }, 0xffe00000},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(0, start(std::string(R"({"ssid": "S", "accessPoints": [)") +
		                   c.accessPoint + "]}"));
		// SS_GetBSSID gives null outside an update, so the record is also examined before
		// SS_EndUpdate.
		SS_BeginUpdate();
		const SS_BssRecord *record = SS_GetBSSID(0);
		ASSERT_NE(nullptr, record);
		EXPECT_EQ(c.expected, c.field(*record));
		SS_EndUpdate();
		// Without this the next case's start would be refused with -16.
		SS_Stop();
	}
}

TEST_F(StandinSurvey, TableHoldsTheFirst256AndTheNameAfterIt)
{
	// With a delay of 0 the name has to be in the table by the time SS_Start returns, since it is
	// read below without waiting.
	std::string json = R"({"ssid": "Crowd", "ssidDelayMs": 0, "sweepTotal": 40,
		"accessPoints": [)";
	// The channel tells the records apart later on; the remainder by 200 keeps it within the
	// field's one byte, so record 299 has channel 99.
	for (int i = 0; i < 300; i++)
		json += std::string(i ? "," : "") + "{\"channel\": " + std::to_string(i % 200) +
		        "}";
	ASSERT_EQ(0, start(json + "]}"));

	const SS_SurveyTable *table = SS_GetSiteSurvey();
	ASSERT_NE(nullptr, table);
	EXPECT_EQ(40u, table->sweepTotal);
	// The table stops at 256 although the survey has 300 access points; the others are reached
	// through SS_GetBSSID alone.
	EXPECT_EQ(256u, table->recordCount);
	EXPECT_STREQ("Crowd", surveySsid(table));

	SS_BeginUpdate();
	// The first record, the last one in the table, and the last of the survey, which lies beyond
	// the table.
	for (int i : {0, 255, 299}) {
		SCOPED_TRACE(i);
		const SS_BssRecord *record = SS_GetBSSID(i);
		ASSERT_NE(nullptr, record);
		EXPECT_EQ(i % 200, record->channel);
		if (i < 256) {
			// Compares every byte, so the two ways to a record must agree in all fields.
			EXPECT_EQ(0, memcmp(record, &table->records[i], sizeof(*record)));
		}
	}
	// One past the last record, then a negative index: both are refused with null.
	EXPECT_EQ(nullptr, SS_GetBSSID(300));
	EXPECT_EQ(nullptr, SS_GetBSSID(-1));
	SS_EndUpdate();
	// Index 0 was valid a moment ago, so only the end of the update can explain the null.
	EXPECT_EQ(nullptr, SS_GetBSSID(0)) << "records are handed out within an update only";
	EXPECT_EQ(0, SS_Stop());
}

// A recordCount given in the file is passed on as it is, neither limited to 256 nor matched to the
// access points present. SS_GetBSSID goes by the records that exist, so index 0 is null despite a
// count of 1000.
TEST_F(StandinSurvey, RawRecordCountAndAnEmptySurvey)
{
	ASSERT_EQ(0, start(R"({"ssid": "S", "recordCount": 1000})"));
	EXPECT_EQ(1000u, SS_GetSiteSurvey()->recordCount);
	SS_BeginUpdate();
	EXPECT_EQ(nullptr, SS_GetBSSID(0));
	SS_EndUpdate();
	SS_Stop();
}

TEST_F(StandinSurvey, NameAppearsLaterFromAThreadOfItsOwn)
{
	// The name may be a list of byte values, which allows unprintable ones: 87, 1, 88 is W, the
	// byte 1, X.
	ASSERT_EQ(0, start(R"({"ssid": [87, 1, 88], "ssidDelayMs": 200})"));
	// Another thread fills this buffer later; volatile makes the loop below read the first byte
	// anew on each pass.
	const volatile char *name = SS_GetSSID();
	ASSERT_NE(nullptr, name);
	EXPECT_EQ('\0', name[0]);
	// A name that never comes fails the comparison after 30 seconds instead of hanging the test.
	const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (name[0] == '\0' && std::chrono::steady_clock::now() < giveUp)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	// Reads the whole name as soon as its first byte shows, so the rest must already be in place
	// by then.
	EXPECT_STREQ("W\001X", const_cast<const char *>(name));
	SS_Stop();
}

TEST_F(StandinSurvey, StopEndsAWaitForTheName)
{
	// Ten minutes of delay, so SS_Stop is called while the name is still being waited for.
	ASSERT_EQ(0, start(R"({"ssid": "S", "ssidDelayMs": 600000})"));
	// The refused start leaves the running survey alone: the SS_Stop after it still succeeds, and
	// only the second one finds nothing to stop.
	EXPECT_EQ(-16, SS_Start()) << "one survey at a time";
	EXPECT_EQ(0, SS_Stop());
	EXPECT_EQ(-1, SS_Stop());
}

// Every refusal takes the same form: -1 from SS_Start, a message naming the file and the place
// inside it, and no survey left running, which is why the loop needs no SS_Stop.
TEST_F(StandinSurvey, BadFilesFailTheStartWithAMessage)
{
	const struct {
		const char *name;
		const char *json;
		// A part of the message, beginning with the path to the offending value. In the depth case
		// the survey, the list, the access point and channelPower are levels 1 to 4, so the array
		// at the fifth [0] is level 9 and is refused.
		const char *message;
	} cases[] = {
	        {"not JSON", "{", "parse error"},
	        {"not an object", "[]", "survey: expected an object, found array"},
	        {"no network name", "{}", "the network name \"ssid\" is missing"},
	        {"name too long",
	         R"({"ssid": "S", "accessPoints": [{"name": "0123456789abcdefghi"}]})",
	         "accessPoints[0].name: 19 bytes do not fit the field of 18"},
	        {"unknown cipher",
	         R"({"ssid": "S", "accessPoints": [{"security": {"multicast": "ROT13"}}]})",
	         "accessPoints[0].security.multicast: unknown name \"ROT13\""},
	        {"group cipher above 4 bits",
	         R"({"ssid": "S", "accessPoints": [{"security": {"multicast": 16}}]})",
	         "accessPoints[0].security.multicast: 16 is out of range 0..15"},
	        {"bad MAC address",
	         R"({"ssid": "S", "accessPoints": [{"bssid": "00:1a:2b:3c:4d"}]})",
	         "accessPoints[0].bssid: \"00:1a:2b:3c:4d\" is not a MAC address"},
	        {"MAC part with 0x",
	         R"({"ssid": "S", "accessPoints": [{"bssid": "0x:1a:2b:3c:4d:5e"}]})",
	         "accessPoints[0].bssid: \"0x:1a:2b:3c:4d:5e\" is not a MAC address"},
	        {"MAC parts with blanks",
	         R"({"ssid": "S", "accessPoints": [{"bssid": " 0: 1:2b:3c:4d:5e"}]})",
	         "accessPoints[0].bssid: \" 0: 1:2b:3c:4d:5e\" is not a MAC address"},
	        {"MAC part with a plus",
	         R"({"ssid": "S", "accessPoints": [{}, {"bssid": "+1:1a:2b:3c:4d:5e"}]})",
	         "accessPoints[1].bssid: \"+1:1a:2b:3c:4d:5e\" is not a MAC address"},
	        {"MAC part with a minus",
	         R"({"ssid": "S", "accessPoints": [{"bssid": "00:1a:2b:3c:4d:-1"}]})",
	         "accessPoints[0].bssid: \"00:1a:2b:3c:4d:-1\" is not a MAC address"},
	        {"network name twice", R"({"ssid": "S", "ssid": "T"})", "ssid: duplicate field"},
	        {"access point field twice",
	         R"({"ssid": "S", "accessPoints": [{}, {"channel": 1, "channel": 6}]})",
	         "accessPoints[1].channel: duplicate field"},
	        {"nested field twice",
	         R"({"ssid": "S", "accessPoints": [{"security": {"akm": [], "akm": [1]}}]})",
	         "accessPoints[0].security.akm: duplicate field"},
	        {"nested past the format's depth",
	         R"({"ssid": "S", "accessPoints": [{"channelPower": [[[[[[1]]]]]]}]})",
	         "accessPoints[0].channelPower[0][0][0][0][0]: nested deeper than 8 levels"},
	        {"not a rate", R"({"ssid": "S", "accessPoints": [{"basicRateMap": [3]}]})",
	         "accessPoints[0].basicRateMap[0]: 3 Mb/s is not an 802.11b/g rate"},
	        {"channel 0 in the power list",
	         R"({"ssid": "S", "accessPoints": [{"channelPower": [[0, 20]]}]})",
	         "accessPoints[0].channelPower[0][0]: 0 is out of range 1..180"},
	        {"raw and parts of one byte",
	         R"({"ssid": "S", "accessPoints": [{"acParams": [{"aciAifsn": 1, "aifsn": 2}]}]})",
	         "accessPoints[0].acParams[0]: give either aciAifsn or ac, admissionControl and "
	         "aifsn"},
	        {"eleven neighbours",
	         R"({"ssid": "S", "accessPoints": [{"neighbors": [{},{},{},{},{},{},{},{},{},{},{}]}]})",
	         "accessPoints[0].neighbors: more than 10 entries"},
	        {"above 32 bits", R"({"ssid": "S", "sweepTotal": 4294967296})",
	         "sweepTotal: 4294967296 is out of range 0..4294967295"},
	        {"bad hex text", R"({"ssid": "S", "sweepTotal": "0x12g"})",
	         "sweepTotal: \"0x12g\" is neither a number nor a 0x hexadecimal text"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// Capturing begins before the start, as the message is printed during that call.
		testing::internal::CaptureStderr();
		const int result = start(c.json);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(-1, result);
		// rfind with position 0 can match only at the very beginning, so this checks that the
		// message starts with the prefix.
		EXPECT_EQ(0u, err.rfind("libhalyx stand-in: survey file " + path + ": ", 0)) << err;
		EXPECT_NE(std::string::npos, err.find(c.message)) << err;
		EXPECT_EQ(nullptr, SS_GetSiteSurvey()) << "no survey runs after a failed start";
	}
}

// The sample keeps what the report relies on: every access point that lists another lists
// itself with a non-zero count, and the sweep total is not zero.
TEST_F(StandinSurvey, BuiltInSampleHoldsTogether)
{
	// A variable inherited from the environment would replace the sample with a file.
	unsetenv(VARIABLE);
	ASSERT_EQ(0, SS_Start());
	const SS_SurveyTable *table = SS_GetSiteSurvey();
	ASSERT_NE(nullptr, table);
	EXPECT_NE(0u, table->sweepTotal);
	EXPECT_EQ(8u, table->recordCount);
	std::set<int> channels;
	int references = 0;
	for (unsigned i = 0; i < table->recordCount; i++) {
		SCOPED_TRACE(i);
		const SS_BssRecord &record = table->records[i];
		channels.insert(record.channel);
		references += record.notReference == 0;
		// The neighbour entries refer to access points by their index in the table, so the
		// record's own entry is looked up under i.
		const NeighborEntry *own = findNeighbor(&record, i);
		ASSERT_NE(nullptr, own);
		EXPECT_NE(0u, own->seenCount);
		for (const NeighborEntry &entry : record.neighbors)
			EXPECT_TRUE(entry.apIndex == SS_NO_AP_INDEX ||
			            entry.apIndex < table->recordCount);
	}
	EXPECT_EQ(3u, channels.size());
	// Exactly one reference, and the next line pins it to record 0.
	EXPECT_EQ(1, references);
	EXPECT_EQ(0, table->records[0].notReference);
	SS_Stop();
}

} // namespace
