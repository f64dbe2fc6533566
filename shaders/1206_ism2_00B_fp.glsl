// Bright unlit models.
uniform vec3 rimPower;
uniform vec3 rimColor;
uniform vec2 uvOffset;
const float PI = 3.1415926535898;

void main()
{
    vec3 colour = texture(AlbedoTexture1, voutTexCoord + uvOffset).rgb * voutColor.rgb * 2.8;
    fragColor = vec4(colour, voutColor.a);
}
