// A stand-in for the part of the first provider's map script that our pages
// use, drawn by Leaflet (same spherical Mercator projection, 256-pixel tiles).
(function () {
"use strict";
var BASE = window.__ydMapSimBase;
var M = {};
window.google = { maps: M };

M.LatLng = function (lat, lng) { this._lat = Number(lat); this._lng = Number(lng); };
M.LatLng.prototype.lat = function () { return this._lat; };
M.LatLng.prototype.lng = function () { return this._lng; };
M.Point = function (x, y) { this.x = x; this.y = y; };
M.Size = function (w, h) { this.width = w; this.height = h; };
function toL(ll) { return L.latLng(ll.lat(), ll.lng()); }
function fromL(l) { return new M.LatLng(l.lat, l.lng); }

function Evented() {}
Evented.prototype.addListener = function (name, fn) {
    this._h = this._h || {};
    (this._h[name] = this._h[name] || []).push(fn);
    var list = this._h[name];
    return { remove: function () { var i = list.indexOf(fn); if (i >= 0) list.splice(i, 1); } };
};
Evented.prototype._fire = function (name, arg) {
    var self = this;
    ((this._h && this._h[name]) || []).slice().forEach(function (f) { f.call(self, arg); });
};
M.event = {
    addListener: function (o, n, f) { return o.addListener(n, f); },
    trigger: function (o, n, a) { o._fire(n, a); }
};
M.MapTypeId = { ROADMAP: "roadmap", SATELLITE: "satellite" };
M.MapTypeControlStyle = { DEFAULT: 0, HORIZONTAL_BAR: 1, DROPDOWN_MENU: 2 };
M.ZoomControlStyle = { DEFAULT: 0, SMALL: 1, LARGE: 3 };
M.ControlPosition = { TOP_LEFT: 1, TOP_RIGHT: 3 };
M.Animation = { BOUNCE: 1, DROP: 2 };

M.Map = function (div, opts) {
    opts = opts || {};
    var self = this;
    this.options = opts;
    this._overlays = [];
    this._l = L.map(div, {
        zoomControl: opts.zoomControl !== false, scrollWheelZoom: opts.scrollwheel !== false,
        doubleClickZoom: !opts.disableDoubleClickZoom, zoomAnimation: false, fadeAnimation: false,
        markerZoomAnimation: false, inertia: false
    });
    this._l.createPane("ydFloat").style.zIndex = 650;
    this._l.setView(toL(opts.center), opts.zoom);
    L.tileLayer(BASE + "/tiles/{z}/{x}/{y}.png", { maxZoom: 21 }).addTo(this._l);
    ["click", "dblclick", "drag", "dragend"].forEach(function (n) {
        self._l.on(n, function (e) { self._fire(n, e.latlng ? { latLng: fromL(e.latlng) } : {}); });
    });
    this._l.on("zoomend viewreset", function () {
        self._overlays.forEach(function (o) { if (o.draw) o.draw(); });
    });
};
M.Map.prototype = new Evented();
M.Map.prototype.getCenter = function () { return fromL(this._l.getCenter()); };
M.Map.prototype.getZoom = function () { return this._l.getZoom(); };
M.Map.prototype.setCenter = function (ll) { this._l.setView(toL(ll), this._l.getZoom(), { animate: false }); };
M.Map.prototype.panTo = M.Map.prototype.setCenter;
M.Map.prototype.setZoom = function (z) { this._l.setZoom(Number(z), { animate: false }); };
M.Map.prototype.getDiv = function () { return this._l.getContainer(); };

M.Marker = function (opts) {
    var self = this;
    this._opts = opts;
    this._visible = opts.visible !== false;
    this._l = L.marker(toL(opts.position), { icon: this._icon(opts.icon), draggable: !!opts.draggable,
                                              title: opts.title || "" });
    this._l.on("click", function (e) { self._fire("click", { latLng: fromL(e.latlng) }); });
    this._l.on("dblclick", function (e) { L.DomEvent.stop(e); self._fire("dblclick", { latLng: fromL(e.latlng) }); });
    this._l.on("contextmenu", function (e) { self._fire("rightclick", { latLng: fromL(e.latlng) }); });
    this._l.on("dragstart", function () { self._fire("dragstart", {}); });
    this._l.on("dragend", function () { self._fire("dragend", { latLng: self.getPosition() }); });
    this._l.on("move", function () { self._fire("position_changed"); });
    if (opts.map) this.setMap(opts.map);
};
M.Marker.prototype = new Evented();
M.Marker.prototype._icon = function (icon) {
    var w = icon && icon.scaledSize ? icon.scaledSize.width : 32, h = icon && icon.scaledSize ? icon.scaledSize.height : 32;
    return L.icon({ iconUrl: icon ? icon.url : "", iconSize: [w, h], iconAnchor: [w / 2, h] });
};
M.Marker.prototype.setMap = function (map) {
    if (this._map) this._l.remove();
    this._map = map;
    if (map) { this._l.addTo(map._l); this._apply(); }
};
M.Marker.prototype.getMap = function () { return this._map || null; };
M.Marker.prototype._apply = function () {
    var el = this._l.getElement();
    if (!el) return;
    el.style.display = this._visible ? "" : "none";
    el.classList.toggle("yd-bounce", this._anim === M.Animation.BOUNCE);
};
M.Marker.prototype.setVisible = function (v) { this._visible = !!v; this._apply(); };
M.Marker.prototype.getVisible = function () { return this._visible; };
M.Marker.prototype.setAnimation = function (a) { this._anim = a || null; this._apply(); };
M.Marker.prototype.getAnimation = function () { return this._anim || null; };
M.Marker.prototype.getPosition = function () { return fromL(this._l.getLatLng()); };
M.Marker.prototype.setPosition = function (ll) { this._l.setLatLng(toL(ll)); };
M.Marker.prototype.setIcon = function (icon) { this._l.setIcon(this._icon(icon)); this._apply(); };
M.Marker.prototype.setDraggable = function (d) { if (d) this._l.dragging.enable(); else this._l.dragging.disable(); };
M.Marker.prototype.getTitle = function () { return this._opts.title || ""; };

M.OverlayView = function () {};
M.OverlayView.prototype.setMap = function (map) {
    if (this._map) {
        var i = this._map._overlays.indexOf(this);
        if (i >= 0) this._map._overlays.splice(i, 1);
        if (this.onRemove) this.onRemove();
    }
    this._map = map;
    if (map) {
        map._overlays.push(this);
        if (this.onAdd) this.onAdd();
        if (this.draw) this.draw();
    }
};
M.OverlayView.prototype.getMap = function () { return this._map || null; };
M.OverlayView.prototype.getPanes = function () {
    var l = this._map._l;
    return { floatPane: l.getPane("ydFloat"), overlayMouseTarget: l.getPane("ydFloat"),
             overlayLayer: l.getPane("overlayPane") };
};
M.OverlayView.prototype.getProjection = function () {
    if (!this._map) return null;
    var l = this._map._l;
    return {
        fromLatLngToDivPixel: function (ll) { var p = l.latLngToLayerPoint(toL(ll)); return new M.Point(p.x, p.y); },
        fromLatLngToContainerPixel: function (ll) { var p = l.latLngToContainerPoint(toL(ll)); return new M.Point(p.x, p.y); },
        fromContainerPixelToLatLng: function (p) { return fromL(l.containerPointToLatLng(L.point(p.x, p.y))); },
        fromDivPixelToLatLng: function (p) { return fromL(l.layerPointToLatLng(L.point(p.x, p.y))); }
    };
};

M.GeocoderStatus = { OK: "OK", INVALID_REQUEST: "INVALID_REQUEST", REQUEST_DENIED: "REQUEST_DENIED",
                     OVER_QUERY_LIMIT: "OVER_QUERY_LIMIT", ZERO_RESULTS: "ZERO_RESULTS", UNKNOWN_ERROR: "UNKNOWN_ERROR" };
M.Geocoder = function () {};
M.Geocoder.prototype.geocode = function (req, cb) {
    fetch(BASE + "/maps/api/geocode/json?address=" + encodeURIComponent(req.address || ""))
        .then(function (r) { return r.json(); })
        .then(function (j) {
            cb((j.results || []).map(function (r) { return { geometry: { location: new M.LatLng(r.lat, r.lng) } }; }),
               j.status);
        })
        .catch(function () { cb([], M.GeocoderStatus.UNKNOWN_ERROR); });
};
})();
