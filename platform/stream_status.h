// Call and stream status calls and the WLAN receive filter of the handset platform libraries.
#ifndef PLATFORM_STREAM_STATUS_H
#define PLATFORM_STREAM_STATUS_H

extern "C" {
int setCallStateStatus(int status);
int setMulticastStatus(int status);
int setRTPInStatus(int status);
int setRTPOutStatus(int status);
int setRTPStreamsStatus(int status);
int setDSPChannelsStatus(int status);

// Every status call, for the libraries that define them alike: PLATFORM_STATUS_CALLS(DEFINE)
// expands DEFINE(name) once for each.
#define PLATFORM_STATUS_CALLS(DEFINE)                                                              \
	DEFINE(setCallStateStatus)                                                                 \
	DEFINE(setMulticastStatus)                                                                 \
	DEFINE(setRTPInStatus)                                                                     \
	DEFINE(setRTPOutStatus)                                                                    \
	DEFINE(setRTPStreamsStatus)                                                                \
	DEFINE(setDSPChannelsStatus)

// mac: the six bytes of an Ethernet multicast address that the receive filter is to pass.
int WLAN_SetRxMulticastAddress(unsigned char *mac);
}

#endif
