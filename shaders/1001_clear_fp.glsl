// Clear: one flat colour.
uniform vec4 Color;

void main()
{
    fragColor = Color;
}
