#!/bin/sh
# A small test internet in network namespaces, for the cloud library's P2P
# tests. Five namespaces named after TAG:
#
#   TAG-cl  client        eth0 198.19.1.2/24, default via 198.19.1.1
#   TAG-cn  client's NAT  lan 198.19.1.1/24, wan 198.18.0.2/24
#   TAG-in  internet      br0 198.18.0.1/24 (the simulated platform's address)
#   TAG-dn  device's NAT  lan 198.19.2.1/24, wan 198.18.0.3/24
#   TAG-dv  device        eth0 198.19.2.2/24, default via 198.19.2.1
#
# The internet has no route into either LAN: everything from the client or
# the device reaches it only through its NAT.
#
#   netlab.sh up TAG            make the namespaces (both NATs full-cone)
#   netlab.sh nat TAG SIDE MODE SIDE is client or device; MODE one of
#                               fullcone   fixed mapping (the inside port is
#                                          kept) and any outside host may use it
#                               symmetric  masquerade with fully random ports,
#                                          only replies come back in
#                               noudp      fullcone, and no UDP crosses at all
#   netlab.sh down TAG          remove every namespace of TAG (idempotent)
#   netlab.sh sweep PREFIX      remove labs PREFIX<pid>x... whose pid is gone
#
# Exit status 2 from "up" means this host refuses network namespaces.
set -u

die() { echo "netlab: $*" >&2; exit 1; }

ns_exists() { [ -e "/run/netns/$1" ]; }

down() {
    for s in cl cn in dn dv; do
        if ns_exists "$1-$s"; then
            ip netns del "$1-$s" 2>/dev/null || true
        fi
    done
}

# nat NS WAN_ADDR INSIDE_HOST MODE
# The NAT chains stay and only their rules change: removing a NAT hook would
# also drop the mappings of connections already open (the client's signalling
# connection), which a change of rules leaves alone.
load_nat() {
    ns=$1 wan=$2 inside=$3 mode=$4
    case $mode in
    fullcone | noudp)
        post="oifname \"wan\" snat to $wan"
        pre="iifname \"wan\" udp dport 1024-65535 dnat to $inside"
        ;;
    symmetric)
        post="oifname \"wan\" masquerade fully-random"
        pre=""
        ;;
    *) die "unknown NAT mode $mode" ;;
    esac
    rules="table ip zez_nat {
    chain post { type nat hook postrouting priority 100; }
    chain pre { type nat hook prerouting priority -100; }
}
flush table ip zez_nat
table ip zez_nat {
    chain post { $post; }
    chain pre { $pre; }
}"
    printf '%s\n' "$rules" | ip netns exec "$ns" nft -f - || die "nft refused the $mode rules in $ns"
    ip netns exec "$ns" nft delete table ip zez_filter 2>/dev/null
    if [ "$mode" = noudp ]; then
        printf '%s\n' "table ip zez_filter {
    chain drop_udp { type filter hook forward priority 0; meta l4proto udp drop; }
}" | ip netns exec "$ns" nft -f - || die "nft refused the UDP drop rule in $ns"
    fi
}

up() {
    t=$1
    # A lab of this name can only be left by a dead process whose id this
    # one got again.
    down "$t"
    ip netns add "$t-cl" 2>/dev/null || exit 2
    trap 'down "$t"' EXIT
    for s in cn in dn dv; do ip netns add "$t-$s" || die "cannot add namespace $t-$s"; done
    for s in cl cn in dn dv; do ip -n "$t-$s" link set lo up || die "lo in $t-$s"; done
    ip -n "$t-in" link add br0 type bridge && ip -n "$t-in" addr add 198.18.0.1/24 dev br0 &&
        ip -n "$t-in" link set br0 up || die "internet bridge"
    # side: short name, NAT namespace, inside namespace, LAN prefix, WAN address
    for side in "c $t-cn $t-cl 198.19.1 198.18.0.2" "d $t-dn $t-dv 198.19.2 198.18.0.3"; do
        set -- $side
        ip link add "${1}0" netns "$t-in" type veth peer name wan netns "$2" &&
            ip -n "$t-in" link set "${1}0" master br0 && ip -n "$t-in" link set "${1}0" up &&
            ip -n "$2" addr add "$5/24" dev wan && ip -n "$2" link set wan up &&
            ip link add lan netns "$2" type veth peer name eth0 netns "$3" &&
            ip -n "$2" addr add "$4.1/24" dev lan && ip -n "$2" link set lan up &&
            ip -n "$3" addr add "$4.2/24" dev eth0 && ip -n "$3" link set eth0 up &&
            ip -n "$3" route add default via "$4.1" &&
            ip netns exec "$2" sh -c 'echo 1 > /proc/sys/net/ipv4/ip_forward' || die "links of $2"
        load_nat "$2" "$5" "$4.2" fullcone
    done
    trap - EXIT
}

sweep() {
    for f in /run/netns/"$1"*; do
        [ -e "$f" ] || continue
        n=${f##*/}
        rest=${n#"$1"}
        pid=${rest%%x*}
        case $pid in '' | *[!0-9]*) continue ;; esac
        [ -d "/proc/$pid" ] || ip netns del "$n" 2>/dev/null || true
    done
}

[ $# -ge 2 ] || die "usage: netlab.sh up|down|nat|sweep TAG ..."
case $1 in
up) up "$2" ;;
down) down "$2" ;;
sweep) sweep "$2" ;;
nat)
    [ $# -eq 4 ] || die "usage: netlab.sh nat TAG client|device MODE"
    case $3 in
    client) load_nat "$2-cn" 198.18.0.2 198.19.1.2 "$4" ;;
    device) load_nat "$2-dn" 198.18.0.3 198.19.2.2 "$4" ;;
    *) die "side is client or device" ;;
    esac
    ;;
*) die "unknown command $1" ;;
esac
