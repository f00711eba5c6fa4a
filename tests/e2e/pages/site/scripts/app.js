function start() {
}
var x = function () {};
