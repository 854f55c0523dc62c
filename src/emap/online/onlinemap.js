// What both online-map pages share: the label rules, the alarm texts, the
// words of the marker menu, and the web-channel start-up.
"use strict";

var ydMap = {
    alarmTexts: {
        0: "MOTION", 1: "IO Alarm", 5: "PID Alarm", 6: "LCD Alarm", 7: "SOD Alarm", 8: "PIR Alarm",
        9: "COVERED", 10: "PD Alarm", 11: "FD Alarm", 12: "CC Alarm", 14: "SD Alarm", 16: "PAR Alarm",
        17: "Offline", 18: "HD&VD", 19: "CD Alarm", 20: "QD Alarm", 21: "LPD Alarm", 22: "RSD Alarm",
        23: "AD Alarm", 43: "Intrusion", 44: "Region Entrance", 45: "Region Exiting", 46: "Fire",
        47: "Measure"
    },
    colours: ["red", "green", "gray", "black", "yellow", "blue", "white"],

    shortName: function (name) {
        name = String(name === undefined || name === null ? "" : name);
        var chars = Array.from(name);
        return chars.length > 8 ? chars.slice(0, 5).join("") + "..." : name;
    },
    // The two words of a marker's menu in UI language `code`.
    menuWords: function (code) {
        if (code === 2)
            return ["\u7f16\u8f91", "\u5220\u9664"];
        if (code === 65536)
            return ["\u7de8\u8f2f", "\u5220\u9664"];
        return ["Edit", "Delete"];
    },
    // Colour names come from the program, but only the known ones reach a
    // style.
    colour: function (name, fallback) {
        name = String(name || "").toLowerCase();
        return ydMap.colours.indexOf(name) >= 0 ? name : fallback;
    },
    // Text for places that only take HTML.
    escapeHtml: function (text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            .replace(/"/g, "&quot;").replace(/'/g, "&#39;");
    },
    validId: function (id) {
        return typeof id === "number" && isFinite(id) && Math.floor(id) === id;
    },

    // Opens the channel on window load and hands the "context" object to
    // `ready`.
    start: function (ready) {
        window.addEventListener("load", function () {
            if (typeof qt === "undefined" || !qt.webChannelTransport)
                return;
            new QWebChannel(qt.webChannelTransport, function (channel) {
                ready(channel.objects.context);
            });
        });
    },
    // Joins the page's handlers to the client's signals and asks for the
    // script of `provider` (0 the first, 1 the second).
    connect: function (ctx, h, provider) {
        ctx.markerDropSig.connect(h.addMarker);
        ctx.removeMarkerSig.connect(h.removeMarker);
        ctx.modifyMarkerSig.connect(h.editMarker);
        ctx.removeAllMarkSig.connect(h.clearAll);
        ctx.sendAlarmSig.connect(h.setHotSpotWithAlarm);
        ctx.clearAllAlarmSig.connect(h.clearAllAlarm);
        ctx.sendMapKey.connect(h.loadJScript);
        ctx.setVisibleSig.connect(h.setVisible);
        ctx.LoadMapJS(provider);
    },
    // Adds the provider's script.
    loadScript: function (url) {
        var s = document.createElement("script");
        s.type = "text/javascript";
        s.src = url;
        document.body.appendChild(s);
    }
};
