# Helpers of the packaging tests (sourced): the pages that manual pages name, as mandoc reads them.
# man_references PAGE...: every page that the PAGEs name with Xr, once each, as "name(section)",
# sorted; text that the page's conditionals leave out names nothing.
man_references() {
	local page
	for page in "$@"; do mandoc -T tree "$page"; done |
		awk '$1 == "Xr" && $2 == "(elem)" { getline name; getline section; split(name, n, " ")
			split(section, s, " "); print n[1] "(" s[1] ")" }' | LC_ALL=C sort -u
}
# man_pages PAGE...: the PAGEs themselves as "name(section)", sorted.
man_pages() {
	local page
	for page in "$@"; do page=$(basename "$page"); echo "${page%.*}(${page##*.})"; done | LC_ALL=C sort
}
