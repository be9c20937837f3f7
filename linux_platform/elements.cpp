// Reader of the information elements of a beacon or probe response.
#include "linux_platform/elements.h"

#include <cstring>

namespace
{

constexpr uint8_t OUI_IEEE[3] = {0x00, 0x0f, 0xac};
constexpr uint8_t OUI_MICROSOFT[3] = {0x00, 0x50, 0xf2};
constexpr uint8_t VENDOR_WPA = 1;
constexpr uint8_t VENDOR_WMM = 2;
constexpr uint8_t WMM_INFO = 0;
constexpr uint8_t WMM_PARAM = 1;
constexpr uint8_t SUITE_LEN = 4;
constexpr uint8_t EXT_CHANNEL_STEP_5GHZ = 4;
constexpr uint8_t LAST_2GHZ_CHANNEL = 14;

// Suite types (00-0f-ac for RSN, 00-50-f2 for WPA) onto the name tables' indices; -1: no name.
constexpr int8_t CIPHER_OF_SUITE[] = {
        0,  // use the group cipher: None
        1,  // WEP40
        3,  // TKIP
        -1, // reserved
        4,  // CCMP
        2,  // WEP104
};
constexpr int8_t RSN_AKM_OF_SUITE[] = {-1, 2 /* WPA2_1X */, 3 /* WPA2_PSK */};
constexpr int8_t WPA_AKM_OF_SUITE[] = {-1, 0 /* WPA1_1X */, 1 /* WPA_PSK */};

template <size_t N> int nameOf(const int8_t (&table)[N], uint8_t type)
{
	return type < N ? table[type] : -1;
}

// The security word of an RSN element body, or of a WPA vendor element after its OUI and type:
// version, group suite, pairwise count and suites, AKM count and suites. Each part is taken only
// when it lies whole inside the element; a list whose count overruns it ends the reading.
uint32_t readSuites(const uint8_t *p, size_t len, const uint8_t *oui, bool rsn)
{
	uint32_t word = 0;
	size_t at = 2; // version
	if (len < at + SUITE_LEN)
		return word;
	if (memcmp(p + at, oui, 3) == 0) {
		const int c = nameOf(CIPHER_OF_SUITE, p[at + 3]);
		if (c > 0)
			word |= static_cast<uint32_t>(c);
	}
	at += SUITE_LEN;
	for (int list = 0; list < 2; list++) {
		if (len < at + 2)
			return word;
		size_t count = p[at] | (p[at + 1] << 8);
		at += 2;
		if (count > (len - at) / SUITE_LEN)
			return word;
		for (size_t i = 0; i < count; i++, at += SUITE_LEN) {
			if (memcmp(p + at, oui, 3) != 0)
				continue;
			const uint8_t type = p[at + 3];
			const int n = list == 0 ? nameOf(CIPHER_OF_SUITE, type)
			              : rsn     ? nameOf(RSN_AKM_OF_SUITE, type)
			                        : nameOf(WPA_AKM_OF_SUITE, type);
			if (n >= 0)
				word |= 1u << ((list == 0 ? SS_SEC_UCAST_FIRST : SS_SEC_AKM_FIRST) +
				               n);
		}
	}
	return word;
}

void readSsid(const uint8_t *p, size_t len, ElementFacts *f)
{
	if (len > SSID_MAX_LEN)
		return;
	memcpy(f->ssid, p, len);
	f->ssidLen = static_cast<uint8_t>(len);
	f->have |= HAVE_SSID;
}

void readRates(const uint8_t *p, size_t len, ElementFacts *f)
{
	for (size_t i = 0; i < len; i++) {
		int bit = rateBit(p[i] & 0x7f);
		if (bit < 0)
			continue;
		if (p[i] & 0x80)
			f->basicRateMap |= 1u << bit;
		else
			f->optionalRateMap |= 1u << bit;
	}
	f->have |= HAVE_RATES;
}

void readTim(const uint8_t *p, size_t, ElementFacts *f)
{
	f->dtimPeriod = p[1];
	f->have |= HAVE_TIM;
}

// Country text, then (first channel, number of channels, maximum power in dBm) triplets; an odd
// pad byte and a partial triplet are left out. 5 GHz subbands count channels four apart.
void readCountry(const uint8_t *p, size_t len, ElementFacts *f)
{
	for (unsigned i = 0; i < 3 && p[i] != 0 && p[i] != ' '; i++)
		f->country[i] = static_cast<char>(p[i]);
	for (size_t at = COUNTRY_TRIPLETS_OFFSET; at + 3 <= len; at += 3) {
		const unsigned first = p[at], count = p[at + 1];
		if (first >= COUNTRY_FIRST_EXTENSION)
			continue;
		const int power = static_cast<int8_t>(p[at + 2]);
		const uint8_t level = static_cast<uint8_t>(power < 0 ? 0 : power > 31 ? 31 : power);
		const unsigned step = first > LAST_2GHZ_CHANNEL ? EXT_CHANNEL_STEP_5GHZ : 1u;
		for (unsigned k = 0, channel = first;
		     k < count && channel >= 1 && channel <= SS_CHANNEL_POWER_COUNT;
		     k++, channel += step)
			f->channelPower[channel - 1] = static_cast<uint8_t>(0x20 | level);
	}
	f->have |= HAVE_COUNTRY;
}

void readBssLoad(const uint8_t *p, size_t, ElementFacts *f)
{
	f->stationCount = static_cast<uint16_t>(p[0] | (p[1] << 8));
	f->channelUtilization = p[2];
	f->admissionCapacity = static_cast<uint16_t>(p[3] | (p[4] << 8));
	f->have |= HAVE_BSS_LOAD;
}

void readPowerConstraint(const uint8_t *p, size_t, ElementFacts *f)
{
	f->powerConstraint = p[0];
	f->have |= HAVE_POWER_CONSTRAINT;
}

void readRsn(const uint8_t *p, size_t len, ElementFacts *f)
{
	f->rsnSecurity = readSuites(p, len, OUI_IEEE, true);
	f->have |= HAVE_RSN;
}

void readExtCapabilities(const uint8_t *p, size_t len, ElementFacts *f)
{
	const unsigned byte = EXT_CAP_PROXY_ARP_BIT / 8, bit = EXT_CAP_PROXY_ARP_BIT % 8;
	f->proxyArp = len > byte && (p[byte] >> bit) & 1;
	f->have |= HAVE_EXT_CAPABILITIES;
}

void readFh(const uint8_t *, size_t, ElementFacts *f)
{
	f->have |= HAVE_FH;
}

void readCf(const uint8_t *, size_t, ElementFacts *f)
{
	f->have |= HAVE_CF;
}

// The name of a name element, the first that names one; c.id's element, its OUI and mark
// matched by the caller.
void readName(const NameCarrier &c, const uint8_t *p, size_t len, ElementFacts *f)
{
	if (f->have & HAVE_AP_NAME)
		return;
	const size_t fieldEnd = c.nameField ? c.nameAt + c.nameField : len;
	if (len < fieldEnd || fieldEnd <= c.nameAt)
		return;
	size_t n = 0;
	while (c.nameAt + n < fieldEnd && p[c.nameAt + n] != 0 && n < AP_NAME_MAX_LEN)
		n++;
	if (n == 0)
		return;
	memcpy(f->apName, p + c.nameAt, n);
	f->apNameLen = static_cast<uint8_t>(n);
	f->have |= HAVE_AP_NAME;
}

void readAironet(const uint8_t *p, size_t len, ElementFacts *f)
{
	for (const NameCarrier &c : NAME_CARRIERS)
		if (c.id == EID_CISCO_AIRONET)
			readName(c, p, len, f);
}

// Vendor elements repeat by nature; the first WPA, the first WMM and the first name element
// count, each checked against its own layout.
void readVendor(const uint8_t *p, size_t len, ElementFacts *f)
{
	for (const NameCarrier &c : NAME_CARRIERS)
		if (c.id == EID_VENDOR && len >= 3u + c.markLen && memcmp(p, c.oui, 3) == 0 &&
		    memcmp(p + 3, c.mark, c.markLen) == 0) {
			readName(c, p, len, f);
			return;
		}
	if (len < 4 || memcmp(p, OUI_MICROSOFT, 3) != 0)
		return;
	if (p[3] == VENDOR_WPA && !(f->have & HAVE_WPA)) {
		f->wpaSecurity = readSuites(p + 4, len - 4, OUI_MICROSOFT, false);
		f->have |= HAVE_WPA;
		return;
	}
	if (p[3] != VENDOR_WMM || (f->have & HAVE_WMM) || len < WMM_INFO_MIN_LEN)
		return;
	const uint8_t subtype = p[4];
	if (subtype == WMM_PARAM && len >= WMM_PARAM_LEN) {
		for (unsigned k = 0; k < SS_AC_COUNT; k++) {
			const uint8_t *ac = p + 8 + 4 * k;
			f->acParams[k] = {ac[0], ac[1],
			                  static_cast<uint16_t>(ac[2] | (ac[3] << 8))};
		}
		f->have |= HAVE_WMM | HAVE_WMM_PARAMS;
	} else if (subtype == WMM_INFO) {
		f->have |= HAVE_WMM;
	} else {
		return;
	}
	f->uapsd = p[6] & WMM_QOS_INFO_UAPSD;
}

struct ElementKind {
	void (*read)(const uint8_t *p, size_t len, ElementFacts *f);
	uint8_t minLen;
	uint32_t have; // what a previous frame's element of this kind set
};

struct ElementTable {
	ElementKind kinds[256];
};

constexpr ElementTable makeElementTable()
{
	ElementTable t{};
	t.kinds[EID_SSID] = {readSsid, 0, HAVE_SSID};
	t.kinds[EID_SUPPORTED_RATES] = {readRates, 1, HAVE_RATES};
	t.kinds[EID_FH_PARAMS] = {readFh, 5, HAVE_FH};
	t.kinds[EID_CF_PARAMS] = {readCf, 6, HAVE_CF};
	t.kinds[EID_TIM] = {readTim, 4, HAVE_TIM};
	t.kinds[EID_COUNTRY] = {readCountry, 3, HAVE_COUNTRY};
	t.kinds[EID_BSS_LOAD] = {readBssLoad, 5, HAVE_BSS_LOAD};
	t.kinds[EID_POWER_CONSTRAINT] = {readPowerConstraint, 1, HAVE_POWER_CONSTRAINT};
	t.kinds[EID_RSN] = {readRsn, 2, HAVE_RSN};
	t.kinds[EID_EXT_SUPPORTED_RATES] = {readRates, 1, HAVE_RATES};
	t.kinds[EID_EXT_CAPABILITIES] = {readExtCapabilities, 1, HAVE_EXT_CAPABILITIES};
	t.kinds[EID_CISCO_AIRONET] = {readAironet, 1, HAVE_AP_NAME};
	t.kinds[EID_VENDOR] = {readVendor, 3, 0};
	return t;
}

// Indexed by element id; an id without a reader is skipped.
constexpr ElementTable elementTable = makeElementTable();

} // namespace

int rateBit(uint8_t rate)
{
	for (unsigned bit = 0; bit < SS_RATE_COUNT; bit++) {
		const unsigned halfMbps = rateValues[bit] == 5 ? 11 : rateValues[bit] * 2u;
		if (rate == halfMbps)
			return static_cast<int>(bit);
	}
	return -1;
}

void readElements(const uint8_t *ies, size_t len, ElementFacts *facts)
{
	const uint32_t before = facts->have;
	bool seen[256] = {};
	for (size_t at = 0; len - at >= 2;) {
		const uint8_t id = ies[at], elen = ies[at + 1];
		const uint8_t *body = ies + at + 2;
		if (elen > len - at - 2)
			return;
		at += 2 + elen;
		const ElementKind &kind = elementTable.kinds[id];
		if (!kind.read || elen < kind.minLen || (kind.have & before))
			continue;
		// The extended rates add to the rates: both are one kind, each read once.
		if (seen[id] && id != EID_VENDOR)
			continue;
		seen[id] = true;
		kind.read(body, elen, facts);
	}
}
