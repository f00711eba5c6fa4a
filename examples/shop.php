<!DOCTYPE html>
<html>
<head>
<meta name="description" content="A small shop">
<title>Shop</title>
</head>
<body>
<?php
// Prices are kept in cents; a closing tag inside a string does not end the block:
function price_label($cents) {
    return sprintf("%d.%02d ?>", intdiv($cents, 100), $cents % 100);
}

function basket_total(array $items) {
    $sum = 0;
    foreach ($items as $item) { $sum += $item['cents']; }
    return $sum;
}
?>
<p>Total: <?= price_label(basket_total($basket)) ?></p>
<script>
function toggleBasket() {
  document.body.classList.toggle("basket-open");
}
</script>
</body>
</html>
