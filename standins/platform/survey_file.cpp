// The stand-in's survey file: JSON in, survey records out. Every field has a readable form and a
// raw number form, so that odd and hostile records can be written by hand.
#include "standins/platform/survey_file.h"

#include "platform/survey_names.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace
{

using nlohmann::json;

constexpr unsigned DEFAULT_SSID_DELAY_MS = 300;
constexpr unsigned MAX_SSID_DELAY_MS = 600000;
constexpr unsigned MAX_SSID_LEN = 1024;
constexpr unsigned DEFAULT_NOT_REFERENCE = 1;
constexpr unsigned NIBBLE_MAX = 0xf;
constexpr unsigned FLAG_COUNT = 7;
constexpr unsigned MAX_CHANNEL = SS_CHANNEL_POWER_COUNT;
constexpr unsigned CHANNEL_14 = 14;
constexpr unsigned FREQ_CHANNEL_14 = 2484;
constexpr unsigned FREQ_BASE = 2407;
constexpr unsigned FREQ_STEP = 5;

constexpr size_t MAC_TEXT_LEN = 17;
// The format needs five levels (survey, accessPoints, an access point, channelPower, a pair);
// the bound keeps releaseTree's recursion short.
constexpr size_t MAX_DEPTH = 8;

constexpr const char *FLAG_NAMES[FLAG_COUNT] = {
        "powerConstraint",  "quorlPower", "cfParameters", "ibss",
        "frequencyHopping", "qbssLoad",   "country",
};

constexpr const char *AC_FIELD_NAMES[] = {"aifsn", "ecwMin", "ecwMax", "txopLimit"};

struct SurveyError : std::runtime_error {
	using std::runtime_error::runtime_error;
};

// Where a value stands in the file: a field of its parent, or an entry of an array. Put into
// words only when the value is wrong, since a valid file has many thousands of them.
struct Where {
	const Where *parent;
	const char *key; // null for an array entry
	size_t index;

	std::string text() const
	{
		if (!parent)
			return key;
		const std::string up = parent->text();
		return key ? up + "." + key : up + "[" + std::to_string(index) + "]";
	}
};

Where top(const char *key)
{
	return {nullptr, key, 0};
}

Where fieldOf(const Where &parent, const char *key)
{
	return {&parent, key, 0};
}

Where item(const Where &parent, size_t index)
{
	return {&parent, nullptr, index};
}

[[noreturn]] void fail(const Where &where, const std::string &what)
{
	throw SurveyError(where.text() + ": " + what);
}

// An integer within [min, max], given as a JSON number or as a "0x..." text.
long long integerIn(const json &value, const Where &where, long long min, long long max)
{
	const auto range = [min, max] { return std::to_string(min) + ".." + std::to_string(max); };
	long long number = 0;
	if (value.is_number_unsigned()) {
		const unsigned long long u = value.get<unsigned long long>();
		if (u > static_cast<unsigned long long>(max))
			fail(where, std::to_string(u) + " is out of range " + range());
		number = static_cast<long long>(u);
	} else if (value.is_number_integer()) {
		number = value.get<long long>();
	} else if (value.is_string()) {
		const std::string text = value.get<std::string>();
		char *end = nullptr;
		errno = 0;
		const unsigned long long u =
		        text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')
		                ? strtoull(text.c_str() + 2, &end, 16)
		                : 0;
		if (!end || *end != '\0' || errno != 0 || text.size() <= 2 ||
		    !isxdigit(static_cast<unsigned char>(text[2])))
			fail(where,
			     "\"" + text + "\" is neither a number nor a 0x hexadecimal text");
		if (u > static_cast<unsigned long long>(max))
			fail(where, text + " is out of range " + range());
		number = static_cast<long long>(u);
	} else {
		fail(where, std::string("expected an integer, found ") + value.type_name());
	}
	if (number < min || number > max)
		fail(where, std::to_string(number) + " is out of range " + range());
	return number;
}

template <typename T> T integer(const json &value, const Where &where)
{
	return static_cast<T>(integerIn(value, where, std::numeric_limits<T>::min(),
	                                std::numeric_limits<T>::max()));
}

bool boolean(const json &value, const Where &where)
{
	if (!value.is_boolean())
		fail(where, std::string("expected true or false, found ") + value.type_name());
	return value.get<bool>();
}

// true/false, or a raw number for the fields that hold any non-zero value as true.
uint32_t booleanWord(const json &value, const Where &where)
{
	return value.is_boolean() ? value.get<bool>() : integer<uint32_t>(value, where);
}

const json &array(const json &value, const Where &where, size_t maxSize)
{
	if (!value.is_array())
		fail(where, std::string("expected an array, found ") + value.type_name());
	if (value.size() > maxSize)
		fail(where, "more than " + std::to_string(maxSize) + " entries");
	return value;
}

// Index of name in a name table, or a raw index within [0, max].
unsigned nameOrIndex(const json &value, const Where &where, const char *const *names,
                     unsigned count, unsigned max)
{
	if (!value.is_string() || value.get<std::string>().rfind("0x", 0) == 0)
		return static_cast<unsigned>(integerIn(value, where, 0, max));
	const std::string name = value.get<std::string>();
	for (unsigned i = 0; i < count; i++)
		if (name == names[i])
			return i;
	std::string known;
	for (unsigned i = 0; i < count; i++)
		known += std::string(i ? ", " : "") + names[i];
	fail(where, "unknown name \"" + name + "\" (known: " + known + ")");
}

// A word of bits: a raw number, or an array of names of the table (or their indices), each
// setting the bit firstBit + index.
uint32_t bitsByName(const json &value, const Where &where, const char *const *names, unsigned count,
                    unsigned firstBit = 0)
{
	if (!value.is_array())
		return integer<uint32_t>(value, where);
	uint32_t word = 0;
	for (size_t i = 0; i < value.size(); i++)
		word |= 1u << (firstBit +
		               nameOrIndex(value[i], item(where, i), names, count, count - 1));
	return word;
}

// Bytes of a text field: a JSON text (its UTF-8 bytes, \u0001 for a control byte) or an array of
// byte values. A text that fills the field exactly is stored without its terminating zero.
std::string textBytes(const json &value, const Where &where, size_t maxLen)
{
	std::string bytes;
	if (value.is_string()) {
		bytes = value.get<std::string>();
	} else if (value.is_array()) {
		for (size_t i = 0; i < value.size(); i++)
			bytes += static_cast<char>(integer<uint8_t>(value[i], item(where, i)));
	} else {
		fail(where, std::string("expected a text or an array of bytes, found ") +
		                    value.type_name());
	}
	if (bytes.size() > maxLen)
		fail(where, std::to_string(bytes.size()) + " bytes do not fit the field of " +
		                    std::to_string(maxLen));
	return bytes;
}

template <size_t N> void textField(char (&field)[N], const json &value, const Where &where)
{
	const std::string bytes = textBytes(value, where, N);
	memset(field, 0, N);
	memcpy(field, bytes.data(), bytes.size());
}

void bssid(uint8_t (&mac)[6], const json &value, const Where &where)
{
	if (value.is_array()) {
		if (value.size() != sizeof(mac))
			fail(where, "expected 6 bytes");
		for (size_t i = 0; i < sizeof(mac); i++)
			mac[i] = integer<uint8_t>(value[i], item(where, i));
		return;
	}
	if (!value.is_string())
		fail(where,
		     std::string("expected \"00:1a:2b:3c:4d:5e\", found ") + value.type_name());
	const std::string text = value.get<std::string>();
	// Two hexadecimal digits a part, nothing else: sscanf's %x would also take blanks, signs
	// and "0x".
	bool wellFormed = text.size() == MAC_TEXT_LEN;
	for (size_t i = 0; wellFormed && i < text.size(); i++)
		wellFormed = i % 3 == 2 ? text[i] == ':'
		                        : isxdigit(static_cast<unsigned char>(text[i])) != 0;
	if (!wellFormed)
		fail(where, "\"" + text + "\" is not a MAC address like \"00:1a:2b:3c:4d:5e\"");
	for (size_t i = 0; i < sizeof(mac); i++)
		mac[i] = static_cast<uint8_t>(strtoul(text.substr(3 * i, 2).c_str(), nullptr, 16));
}

// A rate map: a raw number, or the rates in Mb/s (5.5 for the bit of 5).
uint16_t rateMap(const json &value, const Where &where)
{
	if (!value.is_array())
		return integer<uint16_t>(value, where);
	uint16_t map = 0;
	for (size_t i = 0; i < value.size(); i++) {
		const json &rate = value[i];
		if (!rate.is_number())
			fail(item(where, i),
			     std::string("expected a rate in Mb/s, found ") + rate.type_name());
		const double mbps = rate.get<double>() == 5.5 ? 5 : rate.get<double>();
		unsigned bit = 0;
		while (bit < SS_RATE_COUNT && rateValues[bit] != mbps)
			bit++;
		if (bit == SS_RATE_COUNT)
			fail(item(where, i), rate.dump() + " Mb/s is not an 802.11b/g rate");
		map |= 1u << bit;
	}
	return map;
}

void channelPower(uint8_t (&bytes)[SS_CHANNEL_POWER_COUNT], const json &value, const Where &where)
{
	array(value, where, SS_CHANNEL_POWER_COUNT);
	for (size_t i = 0; i < value.size(); i++) {
		const Where at = item(where, i);
		const json &pair = value[i];
		if (!pair.is_array() || pair.size() != 2)
			fail(at, "expected a pair [channel, power]");
		const unsigned channel = integerIn(pair[0], item(at, 0), 1, MAX_CHANNEL);
		bytes[channel - 1] = integer<uint8_t>(pair[1], item(at, 1));
	}
}

uint32_t security(const json &value, const Where &where)
{
	if (!value.is_object())
		return integer<uint32_t>(value, where);
	uint32_t word = 0;
	for (const auto &field : value.items()) {
		const Where at = fieldOf(where, field.key().c_str());
		if (field.key() == "multicast")
			word |= nameOrIndex(field.value(), at, cipherNames, SS_CIPHER_COUNT,
			                    SS_SEC_MCAST_MASK);
		else if (field.key() == "unicast")
			word |= bitsByName(array(field.value(), at, SS_CIPHER_COUNT), at,
			                   cipherNames, SS_CIPHER_COUNT, SS_SEC_UCAST_FIRST);
		else if (field.key() == "unicastWep")
			word |= bitsByName(
			        array(field.value(), at, SS_CIPHER_COUNT), at, cipherNames,
			        SS_SEC_UCAST2_LAST - SS_SEC_UCAST2_FIRST + 1, SS_SEC_UCAST2_FIRST);
		else if (field.key() == "akm")
			word |= bitsByName(array(field.value(), at, SS_AKM_COUNT), at, akmNames,
			                   SS_AKM_COUNT, SS_SEC_AKM_FIRST);
		else
			fail(at, "unknown field (known: multicast, unicast, unicastWep, akm)");
	}
	return word;
}

AcParamRecord acParam(const json &value, const Where &where)
{
	if (!value.is_object())
		fail(where, std::string("expected an object, found ") + value.type_name());
	AcParamRecord ac{};
	unsigned aci = 0, acm = 0, aifsn = 0, ecwMin = 0, ecwMax = 0;
	bool rawAciAifsn = false, partsAciAifsn = false, rawEcw = false, partsEcw = false;
	for (const auto &field : value.items()) {
		const std::string &key = field.key();
		const json &v = field.value();
		const Where at = fieldOf(where, key.c_str());
		if (key == "aciAifsn") {
			ac.aciAifsn = integer<uint8_t>(v, at);
			rawAciAifsn = true;
		} else if (key == "ecw") {
			ac.ecw = integer<uint8_t>(v, at);
			rawEcw = true;
		} else if (key == "txopLimit") {
			ac.txopLimit = integer<uint16_t>(v, at);
		} else if (key == "ac") {
			aci = nameOrIndex(v, at, accessCategoryNames, SS_AC_COUNT, SS_AC_ACI_MASK);
			partsAciAifsn = true;
		} else if (key == "admissionControl") {
			acm = boolean(v, at);
			partsAciAifsn = true;
		} else if (key == "aifsn") {
			aifsn = integerIn(v, at, 0, NIBBLE_MAX);
			partsAciAifsn = true;
		} else if (key == "ecwMin") {
			ecwMin = integerIn(v, at, 0, NIBBLE_MAX);
			partsEcw = true;
		} else if (key == "ecwMax") {
			ecwMax = integerIn(v, at, 0, NIBBLE_MAX);
			partsEcw = true;
		} else {
			fail(at,
			     "unknown field (known: ac, admissionControl, aifsn, ecwMin, ecwMax, "
			     "txopLimit, aciAifsn, ecw)");
		}
	}
	if (rawAciAifsn && partsAciAifsn)
		fail(where, "give either aciAifsn or ac, admissionControl and aifsn");
	if (rawEcw && partsEcw)
		fail(where, "give either ecw or ecwMin and ecwMax");
	if (partsAciAifsn)
		ac.aciAifsn = aci << SS_AC_ACI_SHIFT | acm << SS_AC_ACM_BIT | aifsn;
	if (partsEcw)
		ac.ecw = ecwMax << SS_AC_ECWMAX_SHIFT | ecwMin;
	return ac;
}

// A raw number, or an object from slot ("0" to "3") to the flagged fields of that slot.
uint32_t acWarningFlags(const json &value, const Where &where)
{
	if (!value.is_object())
		return integer<uint32_t>(value, where);
	uint32_t word = 0;
	for (const auto &slot : value.items()) {
		const Where at = fieldOf(where, slot.key().c_str());
		if (slot.key().size() != 1 || slot.key()[0] < '0' ||
		    slot.key()[0] >= '0' + static_cast<int>(SS_AC_COUNT))
			fail(at, "the slot must be \"0\" to \"3\"");
		const unsigned shift = (slot.key()[0] - '0') * SS_AC_WARN_GROUP_BITS;
		word |= bitsByName(array(slot.value(), at, SS_AC_WARN_GROUP_BITS), at,
		                   AC_FIELD_NAMES, SS_AC_WARN_GROUP_BITS, shift);
	}
	return word;
}

void neighbors(NeighborEntry (&entries)[SS_NEIGHBOR_COUNT], const json &value, const Where &where)
{
	array(value, where, SS_NEIGHBOR_COUNT);
	for (size_t i = 0; i < value.size(); i++) {
		const Where at = item(where, i);
		if (!value[i].is_object())
			fail(at, std::string("expected an object, found ") + value[i].type_name());
		NeighborEntry &entry = entries[i];
		for (const auto &field : value[i].items()) {
			const std::string &key = field.key();
			const Where fieldAt = fieldOf(at, key.c_str());
			if (key == "apIndex")
				entry.apIndex = integer<uint16_t>(field.value(), fieldAt);
			else if (key == "figureA")
				entry.figureA = integer<int8_t>(field.value(), fieldAt);
			else if (key == "figureB")
				entry.figureB = integer<int8_t>(field.value(), fieldAt);
			else if (key == "seenCount")
				entry.seenCount = integer<uint32_t>(field.value(), fieldAt);
			else
				fail(fieldAt, "unknown field (known: apIndex, figureA, figureB, "
				              "seenCount)");
		}
	}
}

uint32_t defaultFrequency(unsigned channel)
{
	if (channel == CHANNEL_14)
		return FREQ_CHANNEL_14;
	if (channel >= 1 && channel < CHANNEL_14)
		return FREQ_BASE + FREQ_STEP * channel;
	return 0;
}

using FieldReader = void (*)(SS_BssRecord &, const json &, const Where &);

// A field that holds one integer of the record, checked against the member's own type.
template <auto Member> void integerField(SS_BssRecord &r, const json &v, const Where &w)
{
	r.*Member = integer<std::remove_reference_t<decltype(r.*Member)>>(v, w);
}

// A field whose value a reader of its own makes.
template <auto Member, auto Read> void valueField(SS_BssRecord &r, const json &v, const Where &w)
{
	r.*Member = Read(v, w);
}

struct ApField {
	const char *name;
	FieldReader read;
};

// Read in this order, so that a later field may refine an earlier one (proxyArpFlags after
// proxyArp, frequency after channel).
constexpr ApField AP_FIELDS[] = {
        {"name", [](SS_BssRecord &r, const json &v, const Where &w) { textField(r.apName, v, w); }},
        {"bssid", [](SS_BssRecord &r, const json &v, const Where &w) { bssid(r.bssid, v, w); }},
        {"channel",
         [](SS_BssRecord &r, const json &v, const Where &w) {
	         r.channel = integer<uint8_t>(v, w);
	         r.frequency = defaultFrequency(r.channel);
         }},
        {"frequency", integerField<&SS_BssRecord::frequency>},
        {"flags", [](SS_BssRecord &r, const json &v,
                     const Where &w) { r.flags = bitsByName(v, w, FLAG_NAMES, FLAG_COUNT); }},
        {"reference",
         [](SS_BssRecord &r, const json &v, const Where &w) { r.notReference = !boolean(v, w); }},
        {"notReference", integerField<&SS_BssRecord::notReference>},
        {"rssiCurrent", integerField<&SS_BssRecord::rssiCurrent>},
        {"rssiHighest", integerField<&SS_BssRecord::rssiHighest>},
        {"rssiLowest", integerField<&SS_BssRecord::rssiLowest>},
        {"beaconInterval", integerField<&SS_BssRecord::beaconInterval>},
        {"dtimPeriod", integerField<&SS_BssRecord::dtimPeriod>},
        {"basicRateMap", valueField<&SS_BssRecord::basicRateMap, rateMap>},
        {"optionalRateMap", valueField<&SS_BssRecord::optionalRateMap, rateMap>},
        {"countryString",
         [](SS_BssRecord &r, const json &v, const Where &w) { textField(r.countryString, v, w); }},
        {"channelPower", [](SS_BssRecord &r, const json &v,
                            const Where &w) { channelPower(r.channelPower, v, w); }},
        {"powerConstraint", integerField<&SS_BssRecord::powerConstraint>},
        {"quorlPower", integerField<&SS_BssRecord::quorlPower>},
        {"channelUtilization", integerField<&SS_BssRecord::channelUtilization>},
        {"stationCount", integerField<&SS_BssRecord::stationCount>},
        {"admissionCapacity", integerField<&SS_BssRecord::admissionCapacity>},
        {"wmmSupported", valueField<&SS_BssRecord::wmmSupported, booleanWord>},
        {"uapsdSupported", valueField<&SS_BssRecord::uapsdSupported, booleanWord>},
        {"acParams",
         [](SS_BssRecord &r, const json &v, const Where &w) {
	         array(v, w, SS_AC_COUNT);
	         for (size_t i = 0; i < v.size(); i++)
		         r.acParams[i] = acParam(v[i], item(w, i));
         }},
        {"proxyArp",
         [](SS_BssRecord &r, const json &v, const Where &w) {
	         if (v.is_boolean()) {
		         r.proxyArp = v.get<bool>();
		         r.proxyArpFlags = v.get<bool>() ? SS_PROXY_ARP_FLAG : 0;
	         } else {
		         r.proxyArp = integer<uint8_t>(v, w);
	         }
         }},
        {"proxyArpFlags", integerField<&SS_BssRecord::proxyArpFlags>},
        {"security", valueField<&SS_BssRecord::security, security>},
        {"warningFlags",
         [](SS_BssRecord &r, const json &v, const Where &w) {
	         r.warningFlags = bitsByName(v, w, warningNames, SS_WARNING_COUNT);
         }},
        {"acWarningFlags", valueField<&SS_BssRecord::acWarningFlags, acWarningFlags>},
        {"bssLostCount", integerField<&SS_BssRecord::bssLostCount>},
        {"quorlVersion", integerField<&SS_BssRecord::quorlVersion>},
        {"observationCount", integerField<&SS_BssRecord::observationCount>},
        {"neighbors",
         [](SS_BssRecord &r, const json &v, const Where &w) { neighbors(r.neighbors, v, w); }},
};

template <typename Table>
void rejectUnknown(const json &object, const Where &where, const Table &fields)
{
	for (const auto &field : object.items()) {
		bool known = false;
		for (const auto &f : fields)
			known = known || field.key() == f.name;
		if (!known)
			fail(fieldOf(where, field.key().c_str()), "unknown field");
	}
}

SS_BssRecord accessPoint(const json &value, const Where &where)
{
	if (!value.is_object())
		fail(where, std::string("expected an object, found ") + value.type_name());
	rejectUnknown(value, where, AP_FIELDS);
	SS_BssRecord record;
	memset(&record, 0, sizeof(record));
	record.notReference = DEFAULT_NOT_REFERENCE;
	// Zero-filled entries would describe access point 0: unused ones carry an index never used.
	for (NeighborEntry &entry : record.neighbors)
		entry.apIndex = SS_NO_AP_INDEX;
	for (const ApField &field : AP_FIELDS) {
		const auto found = value.find(field.name);
		if (found != value.end())
			field.read(record, *found, fieldOf(where, field.name));
	}
	return record;
}

struct NamedField {
	const char *name;
};

constexpr NamedField SURVEY_FIELDS[] = {
        {"ssid"},        {"ssidDelayMs"}, {"startResult"}, {"sweepTotal"},
        {"recordCount"}, {"nullSsid"},    {"nullSurvey"},  {"accessPoints"},
};

void survey(const json &root, StandinSurvey *out)
{
	if (!root.is_object())
		fail(top("survey"), std::string("expected an object, found ") + root.type_name());
	rejectUnknown(root, top("survey"), SURVEY_FIELDS);
	StandinSurvey s;
	const auto ssid = root.find("ssid");
	if (ssid == root.end())
		fail(top("survey"), "the network name \"ssid\" is missing");
	s.ssid = textBytes(*ssid, top("ssid"), MAX_SSID_LEN);
	s.ssidDelayMs = DEFAULT_SSID_DELAY_MS;
	if (root.contains("ssidDelayMs"))
		s.ssidDelayMs =
		        integerIn(root.at("ssidDelayMs"), top("ssidDelayMs"), 0, MAX_SSID_DELAY_MS);
	if (root.contains("startResult"))
		s.startResult = integer<int32_t>(root.at("startResult"), top("startResult"));
	if (root.contains("sweepTotal"))
		s.sweepTotal = integer<uint32_t>(root.at("sweepTotal"), top("sweepTotal"));
	if (root.contains("nullSsid"))
		s.nullSsid = boolean(root.at("nullSsid"), top("nullSsid"));
	if (root.contains("nullSurvey"))
		s.nullSurvey = boolean(root.at("nullSurvey"), top("nullSurvey"));
	if (root.contains("accessPoints")) {
		const json &aps = root.at("accessPoints");
		if (!aps.is_array())
			fail(top("accessPoints"),
			     std::string("expected an array, found ") + aps.type_name());
		for (size_t i = 0; i < aps.size(); i++)
			s.records.push_back(accessPoint(aps[i], item(top("accessPoints"), i)));
	}
	s.recordCount = std::min<size_t>(s.records.size(), SS_MAX_RECORDS);
	if (root.contains("recordCount"))
		s.recordCount = integer<uint32_t>(root.at("recordCount"), top("recordCount"));
	*out = std::move(s);
}

// Builds the document as nlohmann's own DOM parser does, into a tree that the caller owns and
// empties with releaseTree, and refuses what a survey file never needs: a key given twice in one
// object (the reader would see only one of them) and nesting deeper than MAX_DEPTH.
class TreeBuilder : public json::json_sax_t
{
public:
	explicit TreeBuilder(json *root) : root_(root) {}
	const std::string &error() const { return error_; }

	bool null() override { return place(json()); }
	bool boolean(bool value) override { return place(json(value)); }
	bool number_integer(number_integer_t value) override { return place(json(value)); }
	bool number_unsigned(number_unsigned_t value) override { return place(json(value)); }
	bool number_float(number_float_t value, const string_t &) override
	{
		return place(json(value));
	}
	bool string(string_t &value) override { return place(json(std::move(value))); }
	bool binary(binary_t &) override
	{
		error_ = locate(nullptr) + ": binary data";
		return false;
	}
	bool start_object(size_t) override { return open(json::value_t::object); }
	bool start_array(size_t) override { return open(json::value_t::array); }
	bool end_object() override { return close(); }
	bool end_array() override { return close(); }
	bool key(string_t &key) override
	{
		json::object_t &object = open_.back()->get_ref<json::object_t &>();
		if (object.count(key) != 0) {
			error_ = locate(&key) + ": duplicate field";
			return false;
		}
		slot_ = &object[key];
		return true;
	}
	bool parse_error(size_t, const std::string &, const nlohmann::detail::exception &e) override
	{
		error_ = e.what();
		return false;
	}

private:
	json *root_;
	std::vector<json *> open_; // the containers being read, outermost first
	json *slot_ = nullptr;     // the value of the last key read
	std::string error_;

	// Where the next value goes: the root, the end of the open array, or the last key's slot.
	json *next()
	{
		if (open_.empty())
			return root_;
		json &container = *open_.back();
		if (container.is_array()) {
			container.get_ref<json::array_t &>().emplace_back();
			return &container.get_ref<json::array_t &>().back();
		}
		return slot_;
	}
	bool place(json &&value)
	{
		*next() = std::move(value);
		return true;
	}
	bool open(json::value_t type)
	{
		if (open_.size() >= MAX_DEPTH) {
			error_ = locate(nullptr) + ": nested deeper than " +
			         std::to_string(MAX_DEPTH) + " levels";
			return false;
		}
		json *node = next();
		*node = json(type);
		open_.push_back(node);
		return true;
	}
	bool close()
	{
		open_.pop_back();
		return true;
	}

	// The place of the next value (or of key, in the innermost object) in the words of Where:
	// "accessPoints[2].name". Put into words only for an error.
	std::string locate(const std::string *key) const
	{
		std::string text = open_.empty() || open_.front()->is_array() ? "survey" : "";
		for (size_t level = 0; level < open_.size(); level++) {
			const json &container = *open_[level];
			const json *child = level + 1 < open_.size() ? open_[level + 1] : nullptr;
			if (container.is_array()) {
				const size_t size = container.size();
				size_t index = size;
				for (size_t i = 0; child && i < size; i++)
					if (&container[i] == child)
						index = i;
				text += "[" + std::to_string(index) + "]";
				continue;
			}
			const json *wanted = child ? child : slot_;
			std::string name = key && !child ? *key : "";
			for (const auto &entry : container.get_ref<const json::object_t &>())
				if (&entry.second == wanted && name.empty())
					name = entry.first;
			text += (text.empty() ? "" : ".") + name;
		}
		return text;
	}
};

// Empties the tree from its leaves up, so that no container holds another when it is destroyed:
// nlohmann's destructor allocates a stack for nested containers, and an allocation that fails
// in a destructor, as it may when memory runs out, ends the process.
void releaseTree(json &node) noexcept
{
	if (node.is_array()) {
		for (json &child : node.get_ref<json::array_t &>())
			releaseTree(child);
		node.get_ref<json::array_t &>().clear();
	} else if (node.is_object()) {
		for (auto &entry : node.get_ref<json::object_t &>())
			releaseTree(entry.second);
		node.get_ref<json::object_t &>().clear();
	}
}

// A short text fits the string's own storage, so that out of memory can still be said.
void setError(std::string *error, const char *text) noexcept
{
	try {
		*error = text;
	} catch (...) {
		*error = "out of memory";
	}
}

} // namespace

bool parseSurvey(const std::string &text, StandinSurvey *out, std::string *error)
{
	json root;
	bool parsed = false;
	try {
		TreeBuilder builder(&root);
		if (!json::sax_parse(text, &builder, json::input_format_t::json, true, true))
			setError(error, builder.error().c_str());
		else {
			survey(root, out);
			parsed = true;
		}
	} catch (const std::bad_alloc &) {
		setError(error, "out of memory");
	} catch (const std::exception &e) {
		setError(error, e.what());
	} catch (...) {
		setError(error, "unexpected failure");
	}
	releaseTree(root);
	return parsed;
}
