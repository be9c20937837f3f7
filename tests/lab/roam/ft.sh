# FT-PSK with a mobility domain: every roam a fast transition.
KEY=ft SNOOP=0 METHOD= PASSES=${PASSES:-8}
. ./roam.sh
